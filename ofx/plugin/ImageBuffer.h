#pragma once

#include "gpu/transfer/FrameRows.h"
#include "ofx/support/Image.h"

#include <memory>

namespace OFX {
class Clip;
}

namespace korvell::ofx {

/// One image fetched from a clip for a render, with its pixel bounds; empty (zero bounds, no
/// pixels) when the host gave none. Owns the image: the host gets it back with the last copy.
struct ImageBuffer {
    std::shared_ptr<OFX::Image> image;
    OfxRectI bounds{0, 0, 0, 0};
    int width = 0;
    int height = 0;

    /// The clip's image at `time`; empty when the host has none.
    static ImageBuffer Fetch(const OFX::Clip& clip, double time);

    /// "OfxImagePropData": host memory, or an OpenCL buffer object in an OpenCL render.
    void* pixels() const { return image ? image->getPixelData() : nullptr; }
    int row_bytes() const { return image ? image->getRowBytes() : 0; }
    bool contains(const OfxRectI& rect) const {
        return rect.x1 >= bounds.x1 && rect.y1 >= bounds.y1 && rect.x2 <= bounds.x2 && rect.y2 <= bounds.y2;
    }
    /// The rows from pixel (x, y) on (pixel coordinates of the image), row y first: in host
    /// memory an address, in a buffer object a byte offset.
    FrameRows rows_at(int x, int y, bool on_device) const;
};

} // namespace korvell::ofx
