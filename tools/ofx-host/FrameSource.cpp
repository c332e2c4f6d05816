/*
 * Opens a single picture, a '#'-numbered file sequence or a video OpenCV can decode, and hands out
 * frames by number, with the size fixed by the first frame read. Sequence and video reads go
 * through read_shared, which first looks in recent_, a short most-recent-first list of shared
 * frames guarded by mutex_. Video frames are decoded under that lock, because the decoder and
 * next_decoded_ are shared. Sequence files are read outside the lock and kept afterwards.
 * decode_video decodes forward from where the decoder is, keeping every frame it passes, and seeks
 * only when the target is behind it or at least kept_frames_ ahead.
 */
#include "tools/ofx-host/FrameSource.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace korvell::ofx::host {

namespace {

// Formats a size as width "x" height, for example 1920 and 1080 give "1920x1080".
std::string frame_size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

} // namespace

expected<std::unique_ptr<FrameSource>, Error> FrameSource::Open(const std::string& path, int first_time,
                                                                std::size_t kept_frames) {
    std::unique_ptr<FrameSource> source(new FrameSource());
    source->path_ = path;
    // The bound is clamped to at least 1 because keep pops the oldest entry once the size exceeds
    // it; with 0 the frame just decoded would be dropped again and decode_video's final
    // kept(number) would return null.
    source->kept_frames_ = std::max<std::size_t>(1, kept_frames);
    std::shared_ptr<const Frame> first;
    // A '#' anywhere in the path makes it a sequence; frame_path builds each file's name from the
    // path and a frame number.
    if (path.find('#') != std::string::npos) {
        source->kind_ = Kind::sequence;
        // width_ is still 0 here, so sized accepts this frame at any size and the frame then fixes
        // the clip's size.
        auto read = source->read_file(first_time);
        if (!read) return unexpected(read.error());
        first = *read;
        // Called without the lock: the object is still local to Open, so no other thread can reach
        // it.
        source->keep(first_time, first);
    } else {
        // The error_code overload does not throw; a failed check counts as "no such file".
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored))
            return unexpected(Error{ErrorCode::not_found, "Cannot read " + path + ": no such file"});
        bool picture = false;
        try {
            // An exception from the codec check is swallowed and leaves picture false, so the file
            // is then tried as a video.
            picture = cv::haveImageReader(path);
        } catch (const cv::Exception&) {
        }
        if (picture) {
            auto read = read_frame(path);
            if (!read) return unexpected(read.error());
            // kind_ stays still (its default), and read returns this one frame for every time.
            source->still_ = std::make_shared<const Frame>(std::move(*read));
            first = source->still_;
        } else {
            source->kind_ = Kind::video;
            source->video_ = std::make_unique<cv::VideoCapture>();
            bool opened = false;
            try {
                opened = source->video_->open(path, cv::CAP_ANY);
            } catch (const cv::Exception&) {
            }
            if (!opened)
                return unexpected(Error{ErrorCode::not_supported_format,
                                        "Cannot read " + path + ": neither a picture nor a video OpenCV can decode"});
            const double count = source->video_->get(cv::CAP_PROP_FRAME_COUNT);
            // A count that is not positive or not below 1e9 (including NaN, which fails both
            // comparisons) is stored as 0, meaning unknown, so range checks then test only the
            // lower bound.
            source->frame_count_ = count > 0 && count < 1e9 ? static_cast<int>(count) : 0;
            // decode_video requires mutex_ to be held, so the lock is taken even though nothing
            // else can see the object yet.
            std::lock_guard lock(source->mutex_);
            // next_decoded_ starts at 1, so a nearby first_time decodes forward from the start:
            // first_time 3 with kept_frames 4 decodes frames 1, 2 and 3 and keeps all three.
            auto read = source->decode_video(first_time);
            if (!read) return unexpected(read.error());
            first = *read;
        }
    }
    // Stored only after the first read, so sized checks every later frame against this size.
    source->width_ = first->width;
    source->height_ = first->height;
    return source;
}

FrameSource::~FrameSource() = default;

// Stills never fail. Videos are checked only against their range, and sequences have each file in
// [first, last] checked for existence. A default Error means every frame is there.
Error FrameSource::check_frames(int first, int last) const {
    // With an unknown frame count, only a first frame below 1 is rejected.
    if (kind_ == Kind::video && (first < 1 || (frame_count_ > 0 && last > frame_count_)))
        return {ErrorCode::not_found, path_ + " has frames 1 to " +
                                          (frame_count_ > 0 ? std::to_string(frame_count_) : std::string("its end")) +
                                          ", not " + std::to_string(first) + " to " + std::to_string(last)};
    if (kind_ == Kind::sequence)
        for (int f = first; f <= last; ++f) {
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(frame_path(path_, f), ignored))
                return {ErrorCode::not_found, "Frame " + std::to_string(f) + " of " + path_ + " is missing: " +
                                                  frame_path(path_, f)};
        }
    return {};
}

expected<Frame, Error> FrameSource::read(double time) {
    if (kind_ == Kind::still) return *still_;
    // Times are rounded to the nearest frame, halves away from zero: time 2.5 reads frame 3. The
    // shared frame is then copied into the result.
    auto frame = read_shared(static_cast<int>(std::lround(time)));
    if (!frame) return unexpected(frame.error());
    return **frame;
}

expected<std::shared_ptr<const Frame>, Error> FrameSource::read_shared(int number) {
    std::unique_lock lock(mutex_);
    // A hit serves a frame that another thread's render already decoded.
    if (auto frame = kept(number)) return frame;
    // Video decoding stays under the lock, since one decoder position serves every thread.
    if (kind_ == Kind::video) return decode_video(number);
    // Files decode on the readers' own threads.
    lock.unlock();
    // Two threads can miss on the same number and both read the file; keep then replaces the first
    // copy with the second, so only one entry remains.
    auto frame = read_file(number);
    // An error is returned while unlocked, and unique_lock does not unlock twice.
    if (!frame) return frame;
    lock.lock();
    keep(number, *frame);
    return frame;
}

expected<std::shared_ptr<const Frame>, Error> FrameSource::read_file(int number) const {
    const std::string name = frame_path(path_, number);
    return sized(read_frame(name), name);
}

expected<std::shared_ptr<const Frame>, Error> FrameSource::decode_video(int number) {
    // Frame numbers start at 1; an upper bound applies only when the count is known.
    if (number < 1 || (frame_count_ > 0 && number > frame_count_))
        return unexpected(Error{ErrorCode::not_found,
                                path_ + " has no frame " + std::to_string(number) + " (its frames are 1 to " +
                                    (frame_count_ > 0 ? std::to_string(frame_count_) : std::string("its end")) + ")"});
    // Decoding on from where the decoder is costs less than a seek, as long as the frames passed
    // on the way can be kept for the readers that will ask for them next.
    if (number < next_decoded_ || static_cast<std::size_t>(number - next_decoded_) >= kept_frames_) {
        // The capture's position is zero-based, so frame N is index N-1. With next_decoded_ 5 and
        // kept_frames_ 4, asking for 8 decodes frames 5 to 8, while asking for 9 (distance 4)
        // seeks to index 8.
        video_->set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(number - 1));
        next_decoded_ = number;
    }
    cv::Mat picture;
    // At most kept_frames_ frames are decoded here, so every frame passed fits in recent_, and the
    // target, kept last, is at its front.
    while (next_decoded_ <= number) {
        bool decoded = false;
        try {
            decoded = video_->read(picture);
        } catch (const cv::Exception&) {
        }
        const std::string name = "frame " + std::to_string(next_decoded_) + " of " + path_;
        // An empty picture after a successful read is treated as a failure too, as at the end of
        // the stream.
        if (!decoded || picture.empty()) {
            next_decoded_ = 0; // the decoder's position is unknown: seek next time
            return unexpected(Error{ErrorCode::parse_error, "Cannot decode " + name});
        }
        auto frame = sized(frame_from_mat(picture, name), name);
        if (!frame) return frame;
        // The post-increment files the frame under its own number, then moves the position on.
        keep(next_decoded_++, *frame);
    }
    return kept(number);
}

expected<std::shared_ptr<const Frame>, Error> FrameSource::sized(expected<Frame, Error> frame,
                                                                 const std::string& name) const {
    if (!frame) return unexpected(frame.error());
    // width_ is 0 only while Open reads the first frame, so that frame alone is exempt from the
    // check.
    if (width_ > 0 && (frame->width != width_ || frame->height != height_))
        return unexpected(Error{ErrorCode::not_supported_format,
                                name + " is " + frame_size(frame->width, frame->height) + ", the clip's frames are " +
                                    frame_size(width_, height_)});
    return std::make_shared<const Frame>(std::move(*frame));
}

std::shared_ptr<const Frame> FrameSource::kept(int number) const {
    // The search is linear, over at most kept_frames_ entries.
    for (const auto& [kept_number, frame] : recent_)
        if (kept_number == number) return frame;
    return nullptr;
}

void FrameSource::keep(int number, std::shared_ptr<const Frame> frame) {
    // Any older entry for the same number is dropped first, so each number appears at most once.
    recent_.remove_if([number](const auto& entry) { return entry.first == number; });
    recent_.emplace_front(number, std::move(frame));
    // Only one entry is added per call, so a single pop_back is enough to keep the bound.
    if (recent_.size() > kept_frames_) recent_.pop_back();
}

} // namespace korvell::ofx::host
