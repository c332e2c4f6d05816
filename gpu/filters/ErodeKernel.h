#pragma once

#include "gpu/filters/MorphKernel.h"

namespace korvell {

/// Component-wise minimum over the window, never above 1. Kernel: "kernel_erode"
/// (gpu/kernels/morphology.h).
class ErodeKernel : public MorphKernel {
public:
    ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
          const std::shared_ptr<TextureHolder>& destination, std::size_t size, std::size_t iterations,
          bool wait_until_completed, const std::string& library_path);
};

} // namespace korvell
