/*
 * Converts between image files or OpenCV matrices and Frame's float RGBA layout. read_frame
 * decodes a file and hands the matrix to frame_from_mat, which scales integer pixels to 0..1 and
 * reorders channels to RGBA. write_frame does the reverse: it chooses an encoding by extension,
 * writes to a private temporary name and renames it into place. Both entry points call enable_exr
 * first so EXR support is switched on before OpenCV's first codec use. frame_path builds numbered
 * sequence names, and resize_frame makes area-averaged reductions.
 */
#include "tools/ofx-host/Frame.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvell::ofx::host {

namespace {

// OpenCV reads and writes EXR only when this is set before its first use of the codec.
void enable_exr() {
    // The static makes this run once even with concurrent callers. The 0 overwrite flag keeps any
    // value already set in the environment.
    static const bool enabled = [] { return ::setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 0) == 0; }();
    (void)enabled;
}

// A path without a dot yields an empty extension, which writable_frame_type rejects.
std::string lower_extension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

expected<Frame, Error> read_frame(const std::string& path) {
    enable_exr();
    cv::Mat image;
    try {
        // IMREAD_UNCHANGED keeps 16-bit and float depths and any alpha channel instead of reducing
        // to 8-bit BGR.
        image = cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception& e) {
        return unexpected(Error{ErrorCode::parse_error, "Cannot read " + path + ": " + e.what()});
    }
    // Any file OpenCV cannot decode ends here as not_found, not only absent files.
    if (image.empty()) return unexpected(Error{ErrorCode::not_found, "Cannot read the image file " + path});
    return frame_from_mat(image, path);
}

expected<Frame, Error> frame_from_mat(const cv::Mat& image, const std::string& name) {
    double scale = 1.0;
    switch (image.depth()) {
    // Full scale maps to 1.0: 255 for 8-bit and 65535 for 16-bit. Half, float and double pixels
    // keep their values.
    case CV_8U: scale = 1.0 / 255.0; break;
    case CV_16U: scale = 1.0 / 65535.0; break;
    case CV_32F: break;
    case CV_16F:
    case CV_64F: break;
    default: return unexpected(Error{ErrorCode::not_supported_format, "Unsupported pixel type in " + name});
    }
    // Floats first: the channel conversion takes no half or double pixels, and the alpha it adds
    // to a float image is 1.
    cv::Mat scaled;
    image.convertTo(scaled, CV_32F, scale);
    cv::Mat floats;
    switch (scaled.channels()) {
    // Grey is copied into R, G and B, with alpha set to 1.
    case 1: cv::cvtColor(scaled, floats, cv::COLOR_GRAY2RGBA); break;
    case 3: cv::cvtColor(scaled, floats, cv::COLOR_BGR2RGBA); break;
    case 4: cv::cvtColor(scaled, floats, cv::COLOR_BGRA2RGBA); break;
    default: return unexpected(Error{ErrorCode::not_supported_format, "Unsupported channel count in " + name});
    }
    Frame frame(floats.cols, floats.rows);
    // Copies row by row through each row's own pointer, so the result does not depend on the
    // matrix being stored without padding.
    for (int y = 0; y < frame.height; ++y) std::memcpy(frame.row(y), floats.ptr<float>(y), frame.row_bytes());
    return frame;
}

bool writable_frame_type(const std::string& path) {
    const std::string ext = lower_extension(path);
    return ext == "exr" || ext == "tif" || ext == "tiff" || ext == "png";
}

Error write_frame(const std::string& path, const Frame& frame) {
    enable_exr();
    if (frame.width <= 0 || frame.height <= 0) return {ErrorCode::failed, "Nothing to write to " + path};
    if (!writable_frame_type(path)) return {ErrorCode::not_supported_format, "Unknown image file type: " + path};
    // Wraps the frame's pixels without copying; they are only read.
    const cv::Mat rgba(frame.height, frame.width, CV_32FC4, const_cast<float*>(frame.pixels.data()));
    cv::Mat bgra;
    // OpenCV's encoders expect blue-first channel order.
    cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
    const std::string ext = lower_extension(path);
    cv::Mat out;
    std::vector<int> flags;
    if (ext == "exr") {
        out = bgra;
        // Requests 32-bit float EXR rather than half.
        flags = {cv::IMWRITE_EXR_TYPE, cv::IMWRITE_EXR_TYPE_FLOAT};
    } else if (ext == "png") {
        bgra.convertTo(out, CV_16U, 65535.0); // saturating: values outside 0..1 clamp
    } else {
        // TIFF receives the 32-bit float data unchanged.
        out = bgra;
    }
    // Written under a name of its own in the same folder (ending in the same extension, which
    // decides the encoder), then renamed: a reader never sees half a file under the final name.
    static std::atomic<unsigned> counter{0};
    // The process id plus a per-process counter keep concurrent writers from sharing a temporary
    // name. For example, "out.exr" might become "out.exr.partial-1234-0.exr".
    const std::string partial =
        path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "." + ext;
    std::string problem;
    try {
        if (!cv::imwrite(partial, out, flags)) problem = "Cannot write " + path;
    } catch (const cv::Exception& e) {
        problem = "Cannot write " + path + ": " + e.what();
    }
    // The rename happens only after a successful encode, and it replaces any older file of that
    // name.
    if (problem.empty() && std::rename(partial.c_str(), path.c_str()) != 0)
        problem = "Cannot write " + path + ": " + std::strerror(errno);
    if (!problem.empty()) {
        // Cleans up the temporary file on either failure, whether the encode or the rename failed.
        std::remove(partial.c_str());
        return {ErrorCode::access_error, problem};
    }
    return {};
}

std::string frame_path(const std::string& pattern, int frame) {
    const auto hash = pattern.find('#');
    if (hash == std::string::npos) return pattern;
    char number[16];
    // Pads to at least four digits: 7 gives "0007" and 12345 stays "12345". Only the first '#' is
    // replaced.
    std::snprintf(number, sizeof number, "%04d", frame);
    return pattern.substr(0, hash) + number + pattern.substr(hash + 1);
}

Frame resize_frame(const Frame& frame, int width, int height) {
    // At the same size this returns a plain copy without resampling.
    if (width == frame.width && height == frame.height) return frame;
    const cv::Mat source(frame.height, frame.width, CV_32FC4, const_cast<float*>(frame.pixels.data()));
    Frame scaled(width, height);
    cv::Mat target(height, width, CV_32FC4, scaled.pixels.data());
    // The target matrix already has the requested size and type, so resize writes straight into
    // scaled's pixels.
    cv::resize(source, target, target.size(), 0, 0, cv::INTER_AREA);
    return scaled;
}

} // namespace korvell::ofx::host
