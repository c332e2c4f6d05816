#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// One frame's gate weave: shifts, turns and zooms the picture by the four per-frame values of
/// the State's `gate_weave` record (scale, translate_x, translate_y, angle), which the random
/// curves write before the chain is built. The State is copied at construction and never
/// refreshed. Every destination pixel is written; pixels whose sample falls outside the frame
/// are opaque black.
// Kernel: "kernel_gate_weave" (framework/shaders/shared/GateWeave.h)
class GateWeaveKernel : public Kernel {
public:
    /// Either texture may be empty until process_textures sets it.
    GateWeaveKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);

    /// Weaves the source into the destination; a source of another size is first resampled
    /// bilinearly to the destination's. Source and destination may be the same texture. Throws
    /// std::runtime_error without both textures, texture::memory_exception when the working copy
    /// cannot be made.
    void process() override;

private:
    State state_;
};

} // namespace korvell
