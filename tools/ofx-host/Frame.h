#pragma once

#include "core/Error.h"
#include "core/Expected.h"

#include <string>
#include <vector>

namespace cv {
class Mat;
}

namespace korvell::ofx::host {

/// A float RGBA frame, rows top to bottom with no padding.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<float> pixels; ///< width * height * 4 values

    Frame() = default;
    Frame(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}
    float* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4; }
    const float* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    }
    std::size_t row_bytes() const { return static_cast<std::size_t>(width) * 4 * sizeof(float); }
};

/// Reads a PNG, TIFF or EXR file as float RGBA (8- and 16-bit files scaled to 0..1; a missing
/// alpha becomes 1).
expected<Frame, Error> read_frame(const std::string& path);

/// Float RGBA from a picture as OpenCV holds it (BGR order; 8-, 16-bit, half, float or double;
/// 1, 3 or 4 channels), scaled as read_frame scales files. `name` goes into the error text.
expected<Frame, Error> frame_from_mat(const cv::Mat& image, const std::string& name);

/// Writes float RGBA as EXR (float), TIFF (float) or PNG (16-bit, clamped to 0..1), by extension.
/// The file appears under its name only once complete: a failed write leaves no file, and an
/// older file of that name stays until the new one replaces it.
Error write_frame(const std::string& path, const Frame& frame);

/// True when write_frame knows the file type of `path` by its extension.
bool writable_frame_type(const std::string& path);

/// `pattern` with its first '#' replaced by the frame number in four or more digits
/// ("out#.exr", 7 -> "out0007.exr"); without a '#' the pattern itself.
std::string frame_path(const std::string& pattern, int frame);

/// The frame scaled to the given size with area averaging (proxy renders).
Frame resize_frame(const Frame& frame, int width, int height);

} // namespace korvell::ofx::host
