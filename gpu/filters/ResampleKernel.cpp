/*
 * Maps an interpolation mode to its kernel function name and builds a lane-wise Kernel on it.
 */
#include "gpu/filters/ResampleKernel.h"

#include <array>
#include <stdexcept>

namespace korvell {

namespace {
// In KRVL_InterpolationMode order.
const std::array<std::string, 4> resample_kernel_names = {"kernel_bilinear", "kernel_bicubic",
                                                          "kernel_smooth_bicubic", "kernel_box_average"};
} // namespace

// Mode 2 gives "kernel_smooth_bicubic". Modes such as -1 or 4 throw here, before the Kernel base
// is built, because the constructor calls this in its initializer.
const std::string& ResampleKernel::kernel_name(int mode) {
    if (mode < 0 || mode >= static_cast<int>(resample_kernel_names.size()))
        throw std::invalid_argument("ResampleKernel: unknown resample mode " + std::to_string(mode));
    return resample_kernel_names[static_cast<std::size_t>(mode)];
}

ResampleKernel::ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, int mode, bool wait_until_completed,
                               const std::string& library_path)
    : Kernel(command_queue, kernel_name(mode), source, destination, wait_until_completed, library_path) {
    // Lane-wise means each work item covers the storage's lanes of a row (see Function::lanes).
    set_lane_wise(true);
}

} // namespace korvell
