#pragma once

#include "gpu/runtime/Kernel.h"

#include <string>

namespace korvell {

/// Resamples the source into the destination with one of the KRVL_InterpolationMode reads at the
/// corner-aligned position, also when the sizes are equal. Kernels: "kernel_bilinear",
/// "kernel_bicubic", "kernel_smooth_bicubic", "kernel_box_average"
/// (gpu/kernels/resample_kernels.h).
class ResampleKernel : public Kernel {
public:
    /// `mode` 0 bilinear, 1 bicubic B-spline, 2 smooth bicubic, 3 3x3 box average. Any other mode
    /// throws std::invalid_argument.
    ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, int mode, bool wait_until_completed,
                   const std::string& library_path);

    /// The kernel function of a mode; throws std::invalid_argument for an unknown mode.
    static const std::string& kernel_name(int mode);
};

} // namespace korvell
