/*
 * Works out where a film gate's frame window sits in its reference scan and how a picture is
 * scaled and shifted to match it. The window's centre and size come from the definition's points;
 * overscan_fit_scale combines them into a magnification, and the overscan settings are mapped
 * through interpolate_range between 1 and values derived from it. place_in_gate joins these into
 * one placement, and fit_gate_texture_desc resizes a texture description with the same scale
 * factor.
 */
#include "framework/gate/GateGeometry.h"

#include "core/states/Ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace korvell {
namespace {

/// The larger of two values; the second only when strictly greater.
float larger(float first, float second) noexcept { return second > first ? second : first; }

float as_float(std::uint64_t value) noexcept { return static_cast<float>(value); }

/// Truncates a size; converting a NaN, negative or too large float would be undefined.
std::uint64_t truncated(float value) noexcept {
    // NaN fails this comparison as well as negatives, so both return 0.
    if (!(value >= 0.0f)) return 0;
    // The float literal is 2 to the 64th; anything at or above it clamps to the largest value.
    if (value >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

} // namespace

math::float2 gate_window_center(const OverscanBundleDefinition& definition) {
    const auto& p = definition.points;
    // Each coordinate is the midpoint of two window edges over the scan size in p[0]. With a scan
    // width of 4096 and x edges 100 and 3996, the x centre is 2048 / 4096 = 0.5.
    return {((p[4][0] + p[1][0]) * 0.5f) / p[0][0], ((p[2][1] + p[1][1]) * 0.5f) / p[0][1]};
}

math::float2 gate_window_size(const OverscanBundleDefinition& definition) {
    const auto& p = definition.points;
    return {p[4][0] - p[1][0], p[2][1] - p[1][1]};
}

float overscan_fit_scale(const OverscanBundleDefinition& definition, frame_size size, const TextureDesc& desc) {
    // k is frame pixels per description pixel, so k times the window size is the window in frame
    // pixels. With size 1920x1080, desc width 3896 and window 3896x2000, k is about 0.493, the two
    // ratios are 1.0 and about 1.096, and the fit is 1.096.
    const float k = as_float(size.width) / as_float(desc.width);
    const math::float2 window = gate_window_size(definition);
    const float fit = larger(as_float(size.width) / (k * window[0]), as_float(size.height) / (k * window[1]));
    const math::float2 centre = gate_window_center(definition);
    // A centred window gives 1 on both axes; an x centre of 0.51 gives sqrt(0.01) + 1 = 1.1.
    const float offset = larger(std::sqrt(std::fabs(centre[0] - 0.5f)) + 1.0f, std::sqrt(std::fabs(centre[1] - 0.5f)) + 1.0f);
    return fit * offset;
}

float overscan_scale_factor(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                            frame_size size, const TextureDesc& desc) {
    const states::MappedRange mapping{overscan.scale.value, overscan.scale.min, overscan.scale.max, 1.0f,
                                      overscan_fit_scale(definition, size, desc)};
    return interpolate_range(mapping);
}

float overscan_zoom_factor(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                           frame_size size, const TextureDesc& desc) {
    const float fit = overscan_fit_scale(definition, size, desc);
    // The reciprocal keeps the zoom at most 1 either way: a fit of 2 or of 0.5 both give 0.5. A
    // fit that is not positive, or NaN, uses 1.
    const float closest = fit > 0.0f ? std::fmin(fit, 1.0f / fit) : 1.0f;
    const states::MappedRange mapping{overscan.lens_zoom.value, overscan.lens_zoom.min, overscan.lens_zoom.max, 1.0f,
                                      closest};
    return interpolate_range(mapping, true);
}

overscan_placement place_in_gate(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                                 const TextureDesc& picture) {
    // The geometry is taken against the frame window's size in whole scan pixels.
    TextureDesc window = picture;
    const math::float2 window_size = gate_window_size(definition);
    // The window description keeps the picture's other fields and only takes the window's size.
    window.width = truncated(window_size[0]);
    window.height = truncated(window_size[1]);
    const frame_size size{picture.width, picture.height};

    overscan_placement placement;
    // Floored at 1 so the weight below never divides by a fit under 1.
    placement.fit = std::max(1.0f, overscan_fit_scale(definition, size, window));
    placement.gate_scale = overscan_scale_factor(definition, overscan, size, window);
    // The window's size is the frame and the picture's the description here: the fit of the
    // picture into the window, not of the window into the picture.
    placement.zoom = overscan_zoom_factor(definition, overscan, {window.width, window.height}, picture);
    placement.offset_x = interpolate_range(overscan.offset_x);
    placement.offset_y = interpolate_range(overscan.offset_y);
    // A film orientation of 1 exchanges the offsets so they follow the picture's own axes.
    if (overscan.film_orientation == 1) std::swap(placement.offset_x, placement.offset_y);

    const math::float2 centre = gate_window_center(definition);
    const float dx = overscan.flip ? 0.5f - centre[0] : centre[0] - 0.5f;
    // (fit - scale) / (fit - 1) would be 0 / 0 at a fit of 1.
    const float weight =
        placement.fit > 1.0f ? (placement.fit - placement.gate_scale) / (placement.fit - 1.0f) : 1.0f;
    placement.shift_x = dx * weight + placement.offset_x;
    // The vertical shift is never weighted or flipped.
    placement.shift_y = (centre[1] - 0.5f) + placement.offset_y;
    return placement;
}

TextureDesc fit_gate_texture_desc(const OverscanBundleDefinition& definition, const states::Overscan& overscan,
                                  frame_size target, const TextureDesc& image, bool fit_to_height) {
    TextureDesc fitted = image;
    if (fit_to_height) {
        // An image of 4096x2254 fitted to height 1080 gets width 1080 / 2254 * 4096, about 1962.5,
        // truncated to 1962.
        fitted.width = truncated((as_float(target.height) / as_float(image.height)) * as_float(image.width));
        fitted.height = target.height;
    } else {
        // Both sides are scaled by e, so the image keeps its aspect ratio at e times the target
        // width.
        const float e = overscan_scale_factor(definition, overscan, target, image);
        fitted.height = truncated((as_float(target.width) / as_float(image.width)) * as_float(image.height) * e);
        fitted.width = truncated(e * as_float(target.width));
    }
    return fitted;
}

} // namespace korvell
