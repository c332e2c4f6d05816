#pragma once

#include "framework/damage/WarpMatrix.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

class MemoryHolder;

/// Warps a whole texture through a perspective matrix (make_warp_matrix). Output pixels whose
/// warped position falls outside the source are opaque black; a source of another size than the
/// destination is resampled bilinearly.
// Kernel: "kernel_warp" (framework/shaders/shared/Warp.h)
class WarpKernel : public Kernel {
public:
    /// Keeps the matrix in a device buffer of nine floats. Throws std::runtime_error when the
    /// buffer cannot be made.
    WarpKernel(const void* command_queue, const WarpMatrix& warp, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path);

    /// Runs over the destination; a source that is also the destination is read from a copy.
    /// Throws std::runtime_error without a source or a destination.
    void process() override;
    /// Binds the warp buffer (argument 2).
    void setup(CommandEncoder& encoder) override;

private:
    std::shared_ptr<MemoryHolder> warp_;
};

} // namespace korvell
