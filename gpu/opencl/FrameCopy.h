#pragma once

#include "gpu/transfer/FrameRows.h"

#include <cstddef>

namespace korvell {
class TextureHolder;
}

// Copies of float RGBA frame rows with any row pitch, between host memory or buffer objects and
// float32 textures (either storage) or packed buffers, straight where OpenCL can take the pitch
// and row by row where it cannot (rows running downwards, an image from a padded buffer). Every
// copy has finished or failed when the call returns (host memory may be released at once); a
// device-to-device copy is only enqueued. Throw std::runtime_error, and texture::memory_exception
// when the device is out of memory (opencl::check_enqueue).
namespace korvell::opencl {

/// A rectangle of pixels of a texture: column, row, width, height.
struct TexelRect {
    std::size_t x = 0, y = 0, width = 0, height = 0;
};

/// `rows` (rect.width x rect.height pixels) into `rect` of a float32 2D texture.
void write_texture_rows(const void* command_queue, TextureHolder& texture, const TexelRect& rect,
                        const FrameRows& rows);
/// `rect` of a float32 2D texture into `rows`.
void read_texture_rows(const void* command_queue, const TextureHolder& texture, const TexelRect& rect,
                       const FrameRows& rows);
/// `width` x `height` pixels from one set of rows to another, at least one of them in a buffer
/// object (whose rows must not run downwards).
void copy_rows(const void* command_queue, const FrameRows& from, const FrameRows& to, std::size_t width,
               std::size_t height);

} // namespace korvell::opencl
