#pragma once

#include "core/states/Grain.h"
#include "gpu/runtime/CommandEncoder.h"
#include "gpu/runtime/Kernel.h"

#include <cstdint>
#include <memory>

namespace korvell {

/// What the film and scan grain kernels derive from the State's `grain_options` and the frame's
/// size, apart from the kernels so that the figures can be checked on their own.

/// (value - min) / (max - min) + min: a range's position, offset by its minimum (which is 0 for
/// every grain range but the scale, whose first three floats give a value in [1, 2]). A range of
/// zero width gives its minimum.
float normalize_value(const states::Range& range);
float normalize_value(const states::MappedRange& range);

/// 0.68 n + 0.12 n^2 + 0.2 with n = normalize_value(range): 0.2 at the range's start (never 0),
/// 1 at its end.
float grain_curve(const states::Range& range);

/// How many canvas pixels fall on one frame pixel: max(rw canvas.width / width, rh
/// canvas.height / height), (rw, rh) the region's width and height (1, 1 without a region). A
/// NaN operand is ignored. A ratio that is not a positive finite number (a canvas or region of
/// zero or negative size) is 1: the grain field then has the frame's size.
float grain_canvas_ratio(const states::Grain::Canvas& canvas, const std::shared_ptr<const Kernel::Region>& region,
                         std::uint64_t width, std::uint64_t height);

/// The film grain's softening radius in frame pixels: max(0, s r / ratio) k (0.3 a^2 + 0.7 a +
/// 0.05), s the normalised scale, r the mapped resolution factor, a the normalised amount, k 1.2
/// for resolution type 1, else 1.6. A result that is not finite is 0.
float film_grain_strength(const states::Grain& grain, float ratio);

/// The scan grain's softening radius: max(0, s r / ratio) 1.87 grain_curve(amount). A result
/// that is not finite is 0.
float scan_grain_strength(const states::Grain& grain, float ratio);

/// The grain field's size: each side the frame's side times the ratio in single precision,
/// limited to the device's largest 2D image, truncated; at least 1.
CommandEncoder::Size grain_field_size(std::uint64_t width, std::uint64_t height, float ratio,
                                      const CommandEncoder::Size& max_texture_size);

/// The canvas ratio the film grain field is made at: the canvas's, or max(3, 2 + 2 cluster) times
/// the resampler's scale when that is smaller. The resampler averages the 3 x 3 field texels
/// around every (ratio / scale)-th texel; the texels between those blocks are never read. A noise
/// cell is `cluster` texels wide and a texel's noise reaches one cell from each lattice corner,
/// so blocks whose nearest texels lie two cells apart share nothing: the frame's grain is then a
/// row of independent blocks of the same statistics whatever the spacing, and a field of that
/// ratio gives it at a fraction of the texels. Most texels of a turned field (rotation not 0)
/// sample the noise at their own random turn; an unturned field is smooth noise whose lattice
/// the frame samples at the ratio's spacing (a moire of its mean), so it keeps the canvas's.
float film_grain_field_ratio(const states::Grain& grain, float ratio);

/// The tonal overlay's arguments: the pattern's scale and the weights of the whole, the shadows,
/// the midtones and the highlights.
struct GrainBlendArguments {
    float scale = 1.0f;
    float amount = 0.0f;
    float shadows = 0.0f;
    float midtones = 0.0f;
    float highlights = 0.0f;
};

/// The film grain resampler's: scale = the mapped scale (1 to 2.5), the weights grain_curve of
/// their ranges.
GrainBlendArguments film_grain_blend_arguments(const states::Grain& grain);

/// The scan grain's: scale = max(width / 1920, height / 1080) s 2.4 (s the normalised scale),
/// amount grain_curve(amount) / 2, the tone weights as for the film grain.
GrainBlendArguments scan_grain_blend_arguments(const states::Grain& grain, std::uint64_t width, std::uint64_t height);

} // namespace korvell
