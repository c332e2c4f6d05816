#pragma once

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <string>

namespace korvell::ofx::host {

/// The colour of frame `number` (1 to 24) of write_test_video, as OpenCV's BGR.
inline cv::Scalar test_video_colour(int number) { return {20.0 + 9.0 * number, 220.0 - 8.0 * number, 90.0}; }

/// A small Motion-JPEG video of `count` frames, each one colour, so a frame read back tells its
/// number. False when it cannot be written. Written through FFmpeg: OpenCV's own MJPEG writer
/// spoils the last blocks of some frames.
inline bool write_test_video(const std::string& path, int count, cv::Size size = {48, 32}) {
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25.0, size);
    if (!writer.isOpened()) return false;
    for (int n = 1; n <= count; ++n) writer.write(cv::Mat(size, CV_8UC3, test_video_colour(n)));
    return true;
}

} // namespace korvell::ofx::host
