#pragma once

#include "core/math/Vector.h"
#include "core/states/Overscan.h"
#include "framework/gate/OverscanBundleDefinition.h"
#include "gpu/textures/TextureDesc.h"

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

/// Where the overscan puts a picture in the gate's frame window.
struct overscan_placement {
    /// Magnification at which the window covers the picture, at least 1.
    float fit = 1.0f;
    /// The gate scale, 1 to `fit`.
    float gate_scale = 1.0f;
    /// The lens zoom, at most 1.
    float zoom = 1.0f;
    /// The user's offsets along the picture's axes (exchanged for horizontal film), fractions of
    /// the picture.
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    /// The picture's shift, fractions of the picture: the window centre's offset from the scan's
    /// centre plus the user's offsets. The horizontal part is mirrored by `flip` and fades from
    /// its whole at gate scale 1 to none at the fit scale; the vertical part is neither.
    float shift_x = 0.0f;
    float shift_y = 0.0f;
};

/// The placement of a picture of `picture`'s size, already turned when the film is horizontal.
/// A gate whose fit scale is 1 (its window centred in the scan) has no scale to fade the shift
/// over and keeps it whole.
overscan_placement place_in_gate(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                                 const TextureDesc& picture);

/// `image` resized for a `target` frame: with `fit_to_height` the target's height at the image's
/// aspect ratio; otherwise the target width times the scale factor, the height in proportion.
/// Sizes are truncated; one that is not a number or negative becomes 0.
TextureDesc fit_gate_texture_desc(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                                  frame_size target, const TextureDesc& image, bool fit_to_height);

} // namespace korvell
