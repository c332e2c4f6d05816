/*
 * Tests FrameSource, which opens a video, a numbered image sequence or a single still through one
 * Open call and then serves frames by number. Videos number their frames from 1, read them in any
 * order and from several threads, and report out-of-range requests with the range they have.
 * Sequences find each frame through a # path and reject frames of another size. A still returns
 * the same picture at any time. Open fails when the first number it is given names a frame the
 * source lacks, and it gives plain messages for missing or unreadable files.
 */
#include "tools/ofx-host/FrameSource.h"

#include "tests/support/TempDir.h"
#include "tests/tools/ofx-host/TestClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

namespace korvell::ofx::host {
namespace {

/// Largest difference of any pixel of `frame` from the colour of test video frame `number`.
double off_colour(const Frame& frame, int number) {
    // test_video_colour is BGR in 0–255; this reorders it to RGB and scales it to 0–1 to match
    // Frame's float channels, and the loop below skips alpha.
    const cv::Scalar bgr = test_video_colour(number);
    const double rgb[3] = {bgr[2] / 255.0, bgr[1] / 255.0, bgr[0] / 255.0};
    double worst = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(frame.row(y)[x * 4 + c] - rgb[c]));
    return worst;
}

// Motion-JPEG is lossy, so a decoded frame may stray from its solid colour by up to six 8-bit
// steps per channel.
constexpr double jpeg_tolerance = 6.0 / 255.0;

Frame filled(int width, int height, float value) {
    Frame frame(width, height);
    std::fill(frame.pixels.begin(), frame.pixels.end(), value);
    return frame;
}

TEST(FrameSource, VideoFrameNumbersAreTimesFromOne) {
    test::TempDir dir;
    ASSERT_TRUE(write_test_video(dir / "clip.avi", 6));
    auto source = FrameSource::Open(dir / "clip.avi", 1, 3);
    ASSERT_TRUE(source) << source.error().message();
    FrameSource& video = **source;
    EXPECT_EQ(video.kind(), FrameSource::Kind::video);
    EXPECT_EQ(video.width(), 48);
    EXPECT_EQ(video.height(), 32);
    // write_test_video wrote 6 frames at its default size of 48x32.
    EXPECT_EQ(video.frame_count(), 6);
    // Forwards, backwards (a seek) and past the frames kept (another seek).
    for (int number : {1, 2, 4, 3, 6, 1, 5}) {
        SCOPED_TRACE(number);
        auto frame = video.read(number);
        ASSERT_TRUE(frame) << frame.error().message();
        EXPECT_LE(off_colour(*frame, number), jpeg_tolerance);
    }
    // A range within frames 1 to 6 gives no error; ranges reaching 0 or 7 fail with a message that
    // states the range the clip has.
    EXPECT_FALSE(video.check_frames(1, 6));
    for (const auto& [first, last] : {std::pair{0, 3}, std::pair{4, 7}}) {
        SCOPED_TRACE(first);
        const Error error = video.check_frames(first, last);
        EXPECT_TRUE(error);
        EXPECT_NE(error.message().find("has frames 1 to 6"), std::string::npos) << error.message();
    }
    for (int number : {0, 7}) {
        auto frame = video.read(number);
        ASSERT_FALSE(frame);
        EXPECT_NE(frame.error().message().find("has no frame " + std::to_string(number)), std::string::npos);
    }
    EXPECT_FALSE(FrameSource::Open(dir / "clip.avi", 0, 3)) << "a video has no frame 0";
}

// Renders on several threads ask for frames a little out of order; each gets its own frame.
TEST(FrameSource, VideoReadsFromSeveralThreads) {
    test::TempDir dir;
    ASSERT_TRUE(write_test_video(dir / "clip.avi", 24));
    auto source = FrameSource::Open(dir / "clip.avi", 1, 6);
    ASSERT_TRUE(source);
    // Each slot starts at 1.0, above the tolerance, so a frame whose read failed or never happened
    // fails the check below.
    std::vector<double> worst(24, 1.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t reads t+1, t+5, t+9 and so on, so requests from the four threads interleave
            // slightly out of order; each thread writes only its own slots of worst.
            for (int number = 1 + t; number <= 24; number += 4)
                if (auto frame = (*source)->read(number)) worst[static_cast<std::size_t>(number - 1)] = off_colour(*frame, number);
        });
    for (auto& thread : threads) thread.join();
    for (int number = 1; number <= 24; ++number) {
        SCOPED_TRACE(number);
        EXPECT_LE(worst[static_cast<std::size_t>(number - 1)], jpeg_tolerance);
    }
}

TEST(FrameSource, NumberedSequence) {
    test::TempDir dir;
    // frame_path turns f#.exr into f0001.exr to f0003.exr with values 0.1 to 0.3. Frame 4 is
    // written at 6x4 instead of 5x4 to test the size check.
    for (int n = 1; n <= 3; ++n) ASSERT_FALSE(write_frame(frame_path(dir / "f#.exr", n), filled(5, 4, 0.1f * n)));
    ASSERT_FALSE(write_frame(dir / "f0004.exr", filled(6, 4, 0.4f)));

    auto source = FrameSource::Open(dir / "f#.exr", 2, 2);
    ASSERT_TRUE(source) << source.error().message();
    FrameSource& sequence = **source;
    EXPECT_EQ(sequence.kind(), FrameSource::Kind::sequence);
    for (int number : {3, 1, 2}) {
        SCOPED_TRACE(number);
        auto frame = sequence.read(number);
        ASSERT_TRUE(frame) << frame.error().message();
        EXPECT_EQ(frame->pixels, filled(5, 4, 0.1f * number).pixels);
    }
    // check_frames(1, 4) passes even though frame 4 has the wrong size, since it checks only that
    // the files exist; for 2 to 6 it names frame 5, the first missing one.
    EXPECT_FALSE(sequence.check_frames(1, 4));
    const Error missing = sequence.check_frames(2, 6);
    EXPECT_NE(missing.message().find("Frame 5 of"), std::string::npos) << missing.message();
    auto other_size = sequence.read(4);
    ASSERT_FALSE(other_size);
    EXPECT_NE(other_size.error().message().find("is 6x4, the clip's frames are 5x4"), std::string::npos)
        << other_size.error().message();
    // No file exists for frame 9, so opening at 9 fails.
    EXPECT_FALSE(FrameSource::Open(dir / "f#.exr", 9, 2));
}

TEST(FrameSource, StillAtEveryTime) {
    test::TempDir dir;
    ASSERT_FALSE(write_frame(dir / "still.exr", filled(3, 2, 0.5f)));
    auto source = FrameSource::Open(dir / "still.exr", 0, 1);
    ASSERT_TRUE(source);
    EXPECT_EQ((*source)->kind(), FrameSource::Kind::still);
    // The still ignores the time, including fractional and negative times.
    for (double time : {0.0, 17.0, -3.5}) {
        auto frame = (*source)->read(time);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->pixels, filled(3, 2, 0.5f).pixels);
    }
}

TEST(FrameSource, ClearErrors) {
    test::TempDir dir;
    // A file with a video extension but text content.
    std::ofstream(dir / "notes.avi") << "not a video";
    struct row {
        const char* name;
        std::string path;
        const char* text;
    };
    // Each row pairs a path that Open must refuse with text its message must contain; g#.png has
    // no frame 1 on disk.
    const row rows[] = {
        {"missing file", dir / "none.avi", "no such file"},
        {"neither picture nor video", dir / "notes.avi", "neither a picture nor a video"},
        {"missing first frame of a sequence", dir / "g#.png", "Cannot read"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto source = FrameSource::Open(r.path, 1, 1);
        ASSERT_FALSE(source);
        EXPECT_NE(source.error().message().find(r.text), std::string::npos) << source.error().message();
    }
}

} // namespace
} // namespace korvell::ofx::host
