#pragma once

#include <memory>

namespace korvell {

class Kernel;
class TextureHolder;

/// The frame a grain pass reads: the source softened by `strength` pixels into a working texture
/// of the destination's description (OpticalResolution for resolution type 0, else FastBlur with
/// Gaussian weights), on the kernel's queue with its wait flag and library. A softening that
/// would leave the frame as it is (strength 0, or a spline of one tap) is skipped and the source
/// itself returned: read at the destination's size it gives what a copy would hold. The result
/// is never the destination, which the grain pass writes: a source that is the destination is
/// copied. Working textures come from grain_texture_cache. Throws texture::memory_exception and
/// std::runtime_error.
std::shared_ptr<TextureHolder> soften_for_grain(const Kernel& kernel, const std::shared_ptr<TextureHolder>& source,
                                                const std::shared_ptr<TextureHolder>& destination, float strength,
                                                int resolution_type);

} // namespace korvell
