#pragma once

#include "core/math/Vector.h"
#include "core/states/Overscan.h"
#include "framework/gate/OverscanBundleDefinition.h"
#include "gpu/TextureDesc.h"

#include <cstdint>

/// How a film gate's reference scan relates to a picture. All arithmetic is in 32-bit float.
namespace korvell {

/// A frame size in pixels.
struct frame_size {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

/// Centre of the frame window as fractions of the scan width and height.
math::float2 gate_window_center(const OverscanBundleDefinition& definition);

/// Width and height of the frame window in scan pixels.
math::float2 gate_window_size(const OverscanBundleDefinition& definition);

/// Magnification at which the frame window covers a `size` frame, enlarged by the square root
/// of the window centre's larger offset from the scan centre. Only `desc.width` is read.
float overscan_fit_scale(const OverscanBundleDefinition& definition, frame_size size, const TextureDesc& desc);

/// 1 at the minimum of the overscan `scale` setting, the fit scale at its maximum, linear between.
float overscan_scale_factor(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                            frame_size size, const TextureDesc& desc);

/// 1 at the maximum of the `lens_zoom` setting (its default), min(fit, 1 / fit) at its minimum.
float overscan_zoom_factor(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                           frame_size size, const TextureDesc& desc);

/// `image` resized for a `target` frame: with `fit_to_height` the target's height at the image's
/// aspect ratio; otherwise the target width times the scale factor, the height in proportion.
/// Sizes are truncated; one that is not a number or negative becomes 0.
TextureDesc fit_gate_texture_desc(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                                  frame_size target, const TextureDesc& image, bool fit_to_height);

} // namespace korvell
