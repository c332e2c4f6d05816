#pragma once

#include "gpu/runtime/Kernel.h"

namespace korvell {

/// Copies the source into the destination: bit-exact when the sizes are equal, else a bilinear
/// corner-aligned resize. Kernel: "kernel_korvell_pass" (gpu/kernels/opencl/std_kernels.h).
class PassKernel : public Kernel {
public:
    PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path);
};

} // namespace korvell
