#pragma once

#include "gpu/luts/CLut.h"
#include "gpu/runtime/Function.h"

#include <string>

namespace korvell {

/// A float32 1D LUT of lut_size entries holding i / (lut_size - 1) on every channel. The kernel
/// is enqueued by the constructor. Kernel: "kernel_make1DLut" (gpu/kernels/clut_kernels.h).
class CLut1DIdentity : public Function, public CLut {
public:
    /// Throws texture::memory_exception when the texture cannot be made (lut_size 0 included).
    CLut1DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                   const std::string& library_path);

    const std::shared_ptr<TextureHolder>& get_texture() const override;
    std::shared_ptr<TextureHolder>& get_texture() override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

private:
    std::shared_ptr<TextureHolder> texture_;
    std::uint64_t lut_size_;
};

} // namespace korvell
