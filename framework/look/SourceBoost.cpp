/*
 * Holds a State copy, replaced by set_state, and turns it into the boost kernel's arguments at
 * each setup; binding the textures and running the pass are left to the Kernel base.
 */
#include "framework/look/SourceBoost.h"

#include "core/states/Ranges.h"

#include <cstdint>

namespace korvell {

SourceBoost::SourceBoost(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_source_boost", source, destination, wait_until_completed, library_path),
      state_(state) {}

void SourceBoost::set_state(const State& state) { state_ = state; }

void SourceBoost::setup(CommandEncoder& encoder) {
    const auto& developer = state_.input.developer;
    // Compensation is bound unmapped, unlike the four sliders after it.
    encoder.set(state_.input.camera.exposure.compensation, 2);
    encoder.set(interpolate_range(developer.contrast), 3);
    encoder.set(interpolate_range(developer.midtone_point), 4);
    encoder.set(interpolate_range(developer.color_contrast), 5);
    encoder.set(interpolate_range(developer.color_boost), 6);
    // The switch is cast to a 32-bit unsigned value so the argument has a fixed size.
    encoder.set(static_cast<std::uint32_t>(developer.enabled), 7);
}

} // namespace korvell
