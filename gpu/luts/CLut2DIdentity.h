#pragma once

#include "gpu/luts/CLut.h"
#include "gpu/runtime/Function.h"

#include <string>

namespace korvell {

/// A square 2D LUT: L = floor(sqrt(lut_size)), a texture of side L^3 holding L^2 entries per axis
/// (a lut_size that is not a square gets the largest square below it; get_lut_size still returns
/// the size given). The kernel is enqueued by the constructor. Kernel: "kernel_make2DLut"
/// (gpu/kernels/clut_kernels.h).
class CLut2DIdentity : public Function, public CLut {
public:
    /// Throws texture::memory_exception when the texture cannot be made (lut_size 0 included).
    CLut2DIdentity(const void* command_queue, CLut::Options options, bool wait_until_completed,
                   const std::string& library_path);
    CLut2DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                   const std::string& library_path);

    const std::shared_ptr<TextureHolder>& get_texture() const override;
    std::shared_ptr<TextureHolder>& get_texture() override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;
    /// L: the number of tiles along each side.
    std::uint32_t get_level() const;

private:
    std::shared_ptr<TextureHolder> texture_;
    std::uint32_t level_;
    std::uint64_t lut_size_;
};

} // namespace korvell
