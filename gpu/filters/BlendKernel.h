#pragma once

#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Lays an overlay texture over the source in one of the nine KRVL_BlendingMode modes, weighted
/// by an opacity and a mask. Source, overlay and mask are read at the destination's size, so
/// none needs resizing first. Kernel: "kernel_blend" (gpu/kernels/blend_kernels.h).
class BlendKernel : public Kernel {
public:
    /// `mask`: per-texel weights (red, green, blue weight the final mix per channel, alpha the
    /// mode's opacity), multiplied by `opacity`; empty weighs every texel by `opacity` alone.
    /// `mode` 0..8 (KRVL_BlendingMode) and `interpolation` 0..3 (KRVL_InterpolationMode); other
    /// values throw std::invalid_argument. An overlay is required by the time process() runs.
    BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& overlay,
                const std::shared_ptr<TextureHolder>& mask, float opacity, int mode, int interpolation,
                bool wait_until_completed, const std::string& library_path);

    void set_opacity(float opacity);
    void set_overlay(const std::shared_ptr<TextureHolder>& overlay);

    /// Binds overlay, has_mask, opacity, mode, interpolation and mask (arguments 2 to 7). Throws
    /// std::runtime_error without an overlay.
    void setup(CommandEncoder& encoder) override;

    /// Number of blend modes; valid modes are 0 to mode_count - 1.
    static constexpr int mode_count = 9;

private:
    std::shared_ptr<TextureHolder> overlay_;
    std::shared_ptr<TextureHolder> mask_;
    float opacity_;
    int mode_;
    int interpolation_;
    bool has_mask_;
};

} // namespace korvell
