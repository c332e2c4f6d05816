/*
 * Holds one host image with its bounds and turns a pixel position into where its rows start: an
 * address in host memory, or a buffer plus a byte offset on the device.
 */
#include "ofx/plugin/ImageBuffer.h"

#include "ofx/support/Clip.h"

#include <cstddef>

namespace korvell::ofx {

ImageBuffer ImageBuffer::Fetch(const OFX::Clip& clip, double time) {
    ImageBuffer buffer;
    std::unique_ptr<OFX::Image> image = clip.fetchImage(time);
    if (!image) return buffer;
    buffer.bounds = image->getBounds();
    buffer.width = buffer.bounds.x2 - buffer.bounds.x1;
    buffer.height = buffer.bounds.y2 - buffer.bounds.y1;
    buffer.image = std::move(image);
    return buffer;
}

FrameRows ImageBuffer::rows_at(int x, int y, bool on_device) const {
    const auto pitch = static_cast<std::ptrdiff_t>(row_bytes());
    // Byte distance from the first pixel: with bounds from (10, 20), 16-byte pixels and a
    // 4096-byte pitch, pixel (12, 21) is 4096 + 32 = 4128.
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y - bounds.y1) * pitch +
                              static_cast<std::ptrdiff_t>(x - bounds.x1) * image->getPixelBytes();
    FrameRows rows;
    rows.row_bytes = pitch;
    rows.on_device = on_device;
    if (on_device) {
        rows.data = pixels();
        rows.offset = static_cast<std::size_t>(at);
    } else {
        rows.data = static_cast<const unsigned char*>(pixels()) + at;
    }
    return rows;
}

} // namespace korvell::ofx
