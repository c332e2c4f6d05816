#pragma once

#include "core/Error.h"
#include "core/Expected.h"
#include "tools/ofx-host/Frame.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace cv {
class VideoCapture;
}

namespace korvell::ofx::host {

/// The frames a render reads: one picture file for every time, a numbered sequence
/// ("plate.#.exr": frame N at time N, numbered as --output numbers them), or a video file decoded
/// by OpenCV (frame N at time N, its first picture being frame 1). Every frame has the size of
/// the first one read. Thread-safe; a few recent frames are kept, so that the renders of several
/// threads, each a frame or two apart, decode a video once from start to end.
class FrameSource {
public:
    enum class Kind { still, sequence, video };

    /// Opens `path` and reads the frame at `first_time`, which fixes the size. `kept_frames`
    /// bounds the frames kept for other readers (at least one).
    static expected<std::unique_ptr<FrameSource>, Error> Open(const std::string& path, int first_time,
                                                              std::size_t kept_frames);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    Kind kind() const { return kind_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// The pictures of a video (its frames are 1 to this); 0 when unknown or not a video.
    int frame_count() const { return frame_count_; }

    /// An error naming the first frame of [first, last] that cannot be there: outside a video,
    /// or a missing file of a sequence.
    Error check_frames(int first, int last) const;

    /// The frame at `time`, rounded to a whole frame number for sequences and videos.
    expected<Frame, Error> read(double time);

private:
    FrameSource() = default;
    expected<std::shared_ptr<const Frame>, Error> read_shared(int number);
    expected<std::shared_ptr<const Frame>, Error> read_file(int number) const;
    expected<std::shared_ptr<const Frame>, Error> decode_video(int number); ///< under mutex_
    expected<std::shared_ptr<const Frame>, Error> sized(expected<Frame, Error> frame, const std::string& name) const;
    std::shared_ptr<const Frame> kept(int number) const; ///< under mutex_
    void keep(int number, std::shared_ptr<const Frame> frame); ///< under mutex_

    Kind kind_ = Kind::still;
    std::string path_;
    int width_ = 0, height_ = 0;
    int frame_count_ = 0;
    std::size_t kept_frames_ = 1;
    std::shared_ptr<const Frame> still_;
    std::mutex mutex_;
    std::list<std::pair<int, std::shared_ptr<const Frame>>> recent_; ///< most recent first
    std::unique_ptr<cv::VideoCapture> video_;
    int next_decoded_ = 1; ///< the frame the video decoder gives next
};

} // namespace korvell::ofx::host
