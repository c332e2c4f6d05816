#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// The developer adjustments of the input (a contrast curve about a movable midtone, how much of
/// that contrast reaches the colour, a colour boost) and the camera's exposure compensation.
/// Reads `input.developer` and `input.camera.exposure.compensation` (in stops, as stored; the
/// exposure's enabled flag is not read). The result is clamped to [0, 1]; alpha passes.
// Kernel: "kernel_korvell_source_boost" (framework/shaders/shared/SourceBoost.h)
class SourceBoost : public Kernel {
public:
    /// Either texture may be empty until process_textures sets it.
    SourceBoost(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                const std::string& library_path);

    /// Replaces the settings for the next run.
    void set_state(const State& state);
    /// Binds exposure, contrast gain, midtone, colour contrast, colour boost (each slider mapped
    /// onto its output range) and the developer switch: arguments 2 to 7.
    void setup(CommandEncoder& encoder) override;

private:
    State state_;
};

} // namespace korvell
