/*
 * Derives Bloom's luma threshold and blur radii from its slider settings.
 */
#include "core/states/Bloom.h"

namespace korvell::states {

float Bloom::Thresholds::upper_threshold() const noexcept {
    const float span = max - min;
    if (span == 0.0f) return 1.0f;
    // With the defaults upper_value 80, min 0, max 100: 0.5 + 0.5 * (1 - 0.8) = 0.6.
    return 0.5f + 0.5f * (1.0f - (upper_value - min) / span);
}

float Bloom::Emitter::diffusion_radius() const noexcept {
    return interpolate_range(diffusion_amount) * 12.0f;
}

float Bloom::glow_radius() const noexcept {
    return interpolate_range(bloom.diffusion_amount) * 36.0f;
}

} // namespace korvell::states
