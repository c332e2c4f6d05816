/*
 * Turns the State's vignette options into the vignette kernel's arguments at every setup, working
 * on a local copy so that preview overrides never touch the stored State. The class also inherits
 * OverscanMask, but this setup never binds a mask: the four gate arguments are zeros. The Kernel
 * base's region, when set, is passed as a min and max corner; otherwise the unit square is passed.
 */
#include "framework/look/VignetteKernel.h"

#include "gpu/textures/TextureHolder.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace korvell {

namespace {

// A zero feather still gets a ramp, 0.0011 wide and lying mostly outside the size radius.
constexpr float zero_feather_inside = 0.0001f;
// With a zero feather and a centre of 0.5, the ramp runs from 0.4999 to 0.501.
constexpr float zero_feather_outside = 0.001f;

} // namespace

VignetteKernel::VignetteKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : Kernel(command_queue, "kernel_vignette", source, destination, wait_until_completed, library_path),
      OverscanMask(), state_(state) {
    set_lane_wise(true);
}

void VignetteKernel::set_state(const State& state) { state_ = state; }

const State& VignetteKernel::get_state() const { return state_; }

void VignetteKernel::setup(CommandEncoder& encoder) {
    const auto source = get_source();
    if (!source) throw std::runtime_error("VignetteKernel::setup: no source texture for kernel " + get_name());
    // Only the width is read, and it is passed on as argument 12.
    const auto width = static_cast<std::int32_t>(source->get_desc().width);

    // This is a copy, so forcing the feather to its minimum for preview leaves state_ as it was.
    states::Vignette vignette = state_.vignette_options;
    // Mask preview and dragging the centre show the size radius as a hard edge, three stops down.
    const bool preview = vignette.mask_view.mode || vignette.position.in_progress;
    auto& size = vignette.gradient[0];
    auto& feather = vignette.gradient[1];
    if (preview) feather.value = feather.min;

    const float centre = interpolate_range(size);
    const float spread = interpolate_range(feather);
    // A spread within float epsilon of zero counts as no feather, so the ramp never shrinks to
    // zero width.
    const bool no_feather = std::fabs(spread) <= std::numeric_limits<float>::epsilon();
    // Example: centre 0.6 and spread 0.2 give start 0.4 and end 0.8.
    const float start_point = centre - (no_feather ? zero_feather_inside : spread);
    const float end_point = centre + (no_feather ? zero_feather_outside : spread);

    // The exposure's value is already in stops: it is not mapped.
    const float exposure = preview ? -3.0f : vignette.exposure.value;
    const float opacity = preview ? 1.0f : interpolate_range(vignette.opacity);
    // Recentres the mapped ratio on 0.5 and doubles it: 0.75 becomes 0.5, 0.5 becomes 0 and 0.25
    // becomes -0.5.
    const float ratio = (interpolate_range(vignette.ratio) - 0.5f) * 2.0f;
    // Each coordinate c becomes (c + 1) / 2: -1 gives 0, 0 gives 0.5 and 1 gives 1.
    const CommandEncoder::float2v center_point{(vignette.position.coord[0] + 1.0f) * 0.5f,
                                               (vignette.position.coord[1] + 1.0f) * 0.5f};

    CommandEncoder::float2v roi_min{0.0f, 0.0f};
    CommandEncoder::float2v roi_max{1.0f, 1.0f};
    // Region entries 0 and 1 are the origin and entries 2 and 3 the size, so the far corner is the
    // origin plus the size.
    if (const auto& region = get_region()) {
        const Region& r = *region;
        roi_min = {r[0], r[1]};
        roi_max = {r[0] + r[2], r[1] + r[3]};
    }

    encoder.set(center_point, 2);
    encoder.set(start_point, 3);
    encoder.set(end_point, 4);
    encoder.set(exposure, 5);
    encoder.set(ratio, 6);
    encoder.set(opacity, 7);
    // The chain's vignette covers the whole frame: no gate.
    encoder.set(std::int32_t{0}, 8);
    encoder.set(std::int32_t{0}, 9);
    encoder.set(std::int32_t{0}, 10);
    encoder.set(std::int32_t{0}, 11);
    encoder.set(width, 12);
    encoder.set(roi_min, 13);
    encoder.set(roi_max, 14);
}

} // namespace korvell
