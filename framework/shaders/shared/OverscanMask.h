// The gate mask as kernel functions read it (host side: framework/look/OverscanMask.h). A mask
// image counts only when it is wider and taller than 1 pixel; a consumer without a mask binds a
// 1 x 1 image, which leaves its effect unmasked.
#ifndef KORVELL_SHADERS_SHARED_OVERSCAN_MASK_H
#define KORVELL_SHADERS_SHARED_OVERSCAN_MASK_H

#include "gpu/kernels/lib.h"

bool overscan_mask_is_set(read_texture2d mask) { return texture_width(mask) > 1 && texture_height(mask) > 1; }

/// The mask's weight at destination texel gid: the mask there (read directly when it has the
/// destination's size, else bilinearly at the same relative position), or white without a mask.
float4 overscan_mask_color(read_texture2d mask, int2 destination_size, int2 gid) {
    return overscan_mask_is_set(mask) ? sampled_color(mask, destination_size, gid) : (float4)(1.0f);
}

#endif
