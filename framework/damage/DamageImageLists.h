#pragma once

#include "framework/assets/ImageList.h"

/// The texture sets of the three damage types: 8-bit grey RGB pictures on an exactly black
/// background (the patch kernels add them onto the frame). Each set is in groups of one size,
/// in this order:
///   dust: 128x128, 16x16, 32x32, 64x64, 200 pictures each;
///   hairs: 128x128, 256x256, 64x64, 200 each;
///   scratches (taller than wide): 256x1024, 64x128, 128x256, 128x512, 50 each.
/// Built while the module loads; the damage registry refers to them by address.
namespace korvell {

extern const ImageList dust_images;
extern const ImageList hairs_images;
extern const ImageList scratches_images;

} // namespace korvell
