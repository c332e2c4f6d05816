#pragma once

#include "core/State.h"
#include "framework/look/OverscanMask.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

// Kernel: "kernel_vignette" (framework/shaders/shared/Vignette.h)

/// Darkens (or lightens) the picture towards its edges by the State's `vignette_options`: an
/// exposure in stops, blended in by a smooth ramp between an inner and an outer radius around a
/// movable centre, then composited over the input with an opacity (alpha: opacity + a (1 -
/// opacity)). One pass. The mask part is never fed: the chain's vignette runs only with the gate
/// off, and the overscan kernel runs its own vignette inside the gate.
class VignetteKernel : public Kernel, public OverscanMask {
public:
    /// Either texture may be empty; a chain sets both before each run.
    VignetteKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path);

    /// Replaces the State copy; the arguments are computed afresh at every run.
    void set_state(const State& state);
    const State& get_state() const;

    /// Binds arguments 2 to 14 from the State copy, the source's width and the region handle
    /// (empty: the whole frame). Throws std::runtime_error without a source texture.
    void setup(CommandEncoder& encoder) override;

private:
    State state_;
};

} // namespace korvell
