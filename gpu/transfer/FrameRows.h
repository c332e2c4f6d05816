#pragma once

#include <cstddef>

namespace korvell {

/// Where the rows of a frame of 32-bit float RGBA pixels lie, as hosts hand frames over: in host
/// memory or in an OpenCL buffer object, the first row (texture row 0) starting at `data` (in a
/// buffer: at byte `offset` of the buffer object `data`), each next row `row_bytes` further on.
/// `row_bytes` 0 means rows packed without gaps; a negative value means rows that run towards
/// lower addresses (host memory only). Rows may be longer than their pixels: what lies beyond a
/// row's pixels is never read nor written.
struct FrameRows {
    const void* data = nullptr;
    std::ptrdiff_t row_bytes = 0;
    std::size_t offset = 0;
    bool on_device = false;

    /// The distance from one row to the next for rows of `width` pixels.
    std::ptrdiff_t pitch(std::size_t width) const {
        return row_bytes != 0 ? row_bytes : static_cast<std::ptrdiff_t>(width * 16);
    }
};

} // namespace korvell
