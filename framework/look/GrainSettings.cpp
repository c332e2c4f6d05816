/*
 * Derives the grain kernels' figures from grain ranges and frame sizes. Normalised and curved
 * range values feed the softening strengths and the blend weights. The canvas ratio sets how large
 * the grain field texture is and, for turned film grain, how sparse the field can be made.
 */
#include "framework/look/GrainSettings.h"

#include <algorithm>
#include <cmath>

namespace korvell {

namespace {

float normalized(float value, float min, float max) {
    const float span = max - min;
    if (span == 0.0f) return min;
    // For min 1, max 2 and value 1.5: 0.5 / 1 + 1 = 1.5.
    return (value - min) / span + min;
}

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

/// The part of the softening radius both grain kinds share: max(0, s r / ratio).
float softening_base(const states::Grain& grain, float ratio) {
    return std::max(0.0f, normalize_value(grain.scale) * interpolate_range(grain.resolution_factor) / ratio);
}

std::uint64_t field_side(std::uint64_t side, float ratio, std::uint64_t limit) {
    float extent = static_cast<float>(side) * ratio;
    // A limit of 0 leaves the extent unbounded.
    if (limit > 0) extent = std::min(extent, static_cast<float>(limit));
    // Written as a negated test so that a NaN extent, like one below 1, gives 1.
    if (!(extent >= 1.0f)) return 1;
    return static_cast<std::uint64_t>(extent);
}

} // namespace

float normalize_value(const states::Range& range) { return normalized(range.value, range.min, range.max); }

float normalize_value(const states::MappedRange& range) { return normalized(range.value, range.min, range.max); }

float grain_curve(const states::Range& range) {
    const float n = normalize_value(range);
    // Midway, n = 0.5 gives 0.34 + 0.03 + 0.2 = 0.57.
    return 0.68f * n + 0.12f * n * n + 0.2f;
}

float grain_canvas_ratio(const states::Grain::Canvas& canvas, const std::shared_ptr<const Kernel::Region>& region,
                         std::uint64_t width, std::uint64_t height) {
    const float rw = region ? (*region)[2] : 1.0f;
    const float rh = region ? (*region)[3] : 1.0f;
    // For a 3840-wide canvas on a 1920-wide frame with no region, the width term is 2. fmax
    // returns the other operand when one is NaN.
    const float ratio = std::fmax(rw * canvas.width / static_cast<float>(width),
                                  rh * canvas.height / static_cast<float>(height));
    return std::isfinite(ratio) && ratio > 0.0f ? ratio : 1.0f;
}

float film_grain_strength(const states::Grain& grain, float ratio) {
    const float a = normalize_value(grain.amount);
    const float k = grain.resolution_type == 1 ? 1.2f : 1.6f;
    // With a = 1 the polynomial is 0.3 + 0.7 + 0.05 = 1.05; with a = 0 it is still 0.05, so only
    // the base can bring the radius to 0.
    return finite_or_zero(softening_base(grain, ratio) * k * (0.3f * a * a + 0.7f * a + 0.05f));
}

float scan_grain_strength(const states::Grain& grain, float ratio) {
    return finite_or_zero(softening_base(grain, ratio) * 1.87f * grain_curve(grain.amount));
}

CommandEncoder::Size grain_field_size(std::uint64_t width, std::uint64_t height, float ratio,
                                      const CommandEncoder::Size& max_texture_size) {
    return {field_side(width, ratio, max_texture_size.width), field_side(height, ratio, max_texture_size.height), 1};
}

float film_grain_field_ratio(const states::Grain& grain, float ratio) {
    if (grain.rotation == 0.0f) return ratio;
    // Blocks 2 + 2 cluster texels apart leave 2 noise cells between their nearest texels.
    const float apart = std::max(3.0f, 2.0f + 2.0f * grain.cluster_size) * film_grain_blend_arguments(grain).scale;
    // A NaN operand leaves the canvas's ratio.
    return apart < ratio ? apart : ratio;
}

GrainBlendArguments film_grain_blend_arguments(const states::Grain& grain) {
    return {interpolate_range(grain.scale), grain_curve(grain.amount), grain_curve(grain.shadows),
            grain_curve(grain.midtones), grain_curve(grain.highlights)};
}

GrainBlendArguments scan_grain_blend_arguments(const states::Grain& grain, std::uint64_t width, std::uint64_t height) {
    // A 3840 × 2160 frame gives max(2, 2) = 2; 1920 × 1080 gives 1.
    const float frame = std::max(static_cast<float>(width) / 1920.0f, static_cast<float>(height) / 1080.0f);
    return {frame * normalize_value(grain.scale) * 2.4f, grain_curve(grain.amount) * 0.5f, grain_curve(grain.shadows),
            grain_curve(grain.midtones), grain_curve(grain.highlights)};
}

} // namespace korvell
