#pragma once

#include "gpu/textures/TextureDesc.h"

#include <memory>

namespace korvell {

class TextureHolder;

/// A new read-write texture of `desc` (its access flags aside) on the queue, filled with the
/// source by a PassKernel: an exact copy when the sizes are equal, else a bilinear resize. For
/// kernels that must not read the image they write. Throws texture::memory_exception and
/// std::runtime_error.
std::shared_ptr<TextureHolder> copy_texture(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                            TextureDesc desc, bool wait_until_completed);

} // namespace korvell
