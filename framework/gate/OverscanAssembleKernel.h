#pragma once

#include "framework/gate/OverscanParams.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

class MemoryHolder;

/// Composes the gate image of one frame from the gate cache's four border pieces and two
/// perforation strips, with the perforation opacity and exposure of the parameters, and beside it
/// a mask that is white except under perforation holes. The destination has the size of the
/// fitted gate picture; the source is never read (any texture, also none, will do).
// Kernel: "kernel_korvell_overscan" (framework/shaders/shared/Overscan.h)
class OverscanAssembleKernel : public Kernel {
public:
    OverscanAssembleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination,
                           const std::shared_ptr<TextureHolder>& gate_left,
                           const std::shared_ptr<TextureHolder>& gate_right,
                           const std::shared_ptr<TextureHolder>& gate_top,
                           const std::shared_ptr<TextureHolder>& gate_bottom,
                           const std::shared_ptr<TextureHolder>& perforation_left,
                           const std::shared_ptr<TextureHolder>& perforation_right, const overscan_params_t& params,
                           bool wait_until_completed, const std::string& library_path);
    ~OverscanAssembleKernel() override;

    /// Uploads the parameters, makes the mask at the destination's size when there is none of that
    /// size yet, and writes both. Throws std::runtime_error without a destination or a piece,
    /// texture::memory_exception when the mask cannot be made.
    void process() override;

    /// The mask of the last run: (m, m, m, 1), m = 1 - the holes' coverage; empty before a run.
    const std::shared_ptr<TextureHolder>& get_damage_mask() const;

private:
    overscan_params_t params_;
    std::shared_ptr<TextureHolder> gate_left_;
    std::shared_ptr<TextureHolder> gate_right_;
    std::shared_ptr<TextureHolder> gate_top_;
    std::shared_ptr<TextureHolder> gate_bottom_;
    std::shared_ptr<TextureHolder> perforation_left_;
    std::shared_ptr<TextureHolder> perforation_right_;
    std::shared_ptr<TextureHolder> damage_mask_;
    std::shared_ptr<MemoryHolder> params_buffer_;
};

} // namespace korvell
