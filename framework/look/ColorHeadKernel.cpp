/*
 * Encodes the print's colour head and toning settings from a copied State as the arguments of
 * kernel_color_head. process builds the overscan mask before the base run, so the call in setup
 * only finds and binds it. set_state replaces the whole copy, and setup reads the new values at
 * the next run.
 */
#include "framework/look/ColorHeadKernel.h"

#include "core/states/Ranges.h"
#include "framework/look/OverscanMask.h"

#include <cstdint>

namespace korvell {

namespace {
// KRVL_BlendingMode
constexpr std::int32_t blend_normal = 0;
// Only these two modes are bound, and preserve_density picks between them.
constexpr std::int32_t blend_color = 2;
} // namespace

ColorHeadKernel::ColorHeadKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_color_head", source, destination, wait_until_completed, library_path),
      state_(state) {
    set_lane_wise(true);
}

void ColorHeadKernel::set_state(const State& state) { state_ = state; }

void ColorHeadKernel::process() {
    // Made here rather than in setup(), which runs under the process-wide argument lock.
    overscan_mask_or_fallback(overscan_mask, get_source());
    Kernel::process();
}

void ColorHeadKernel::setup(CommandEncoder& encoder) {
    const auto& head = state_.print_options.color_head;
    const auto& toning = state_.print_options.toning;
    // Disabled toning binds 0 for all three toning strengths instead of leaving their slots out,
    // so argument indices never shift.
    const float toned = toning.enabled ? 1.0f : 0.0f;
    // At this point process has already filled overscan_mask, so this only returns it.
    encoder.set(overscan_mask_or_fallback(overscan_mask, get_source()), 2);
    encoder.set(interpolate_range(head.yellow), 3);
    encoder.set(interpolate_range(head.magenta), 4);
    encoder.set(interpolate_range(head.cyan), 5);
    // Bound as a fixed 1.0.
    encoder.set(1.0f, 6); // compensation
    encoder.set(interpolate_range(head.preserve_exposure), 7);
    encoder.set(interpolate_range(toning.shadows) * toned, 8);
    encoder.set(interpolate_range(toning.midtones) * toned, 9);
    encoder.set(interpolate_range(toning.highlights) * toned, 10);
    encoder.set(interpolate_range(head.blending.opacity), 11);
    // Example: preserve_density true binds 2 (Color); false binds 0 (Normal).
    encoder.set(head.preserve_density ? blend_color : blend_normal, 12);
}

} // namespace korvell
