#pragma once

#include "gpu/textures/TextureDesc.h"

namespace korvell {

/// The pixel format of the intermediate textures of multi-pass kernels (the fast blur, the edges
/// detector, film-look kernels): half floats halve their memory traffic. Process-wide and fixed.
inline constexpr TextureDesc::PixelFormat intermediate_pixel_format = TextureDesc::PixelFormat::float16;

} // namespace korvell
