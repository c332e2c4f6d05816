#pragma once

#include "gpu/filters/MorphKernel.h"

namespace korvell {

/// Component-wise maximum over the window, never below 0. Kernel: "kernel_dilate"
/// (gpu/kernels/morphology.h).
class DilateKernel : public MorphKernel {
public:
    DilateKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
          const std::shared_ptr<TextureHolder>& destination, std::size_t size, std::size_t iterations,
          bool wait_until_completed, const std::string& library_path);
};

} // namespace korvell
