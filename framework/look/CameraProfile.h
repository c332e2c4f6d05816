#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

class CameraProfile;

/// Converts a camera's footage with the 3D LUT of the camera profile that `input.camera.profile`
/// names, loaded for the input colour space `input.space` through the process-wide camera profile
/// cache. Every pixel's colour (clamped to [0, 1]) is replaced by the LUT's colour there; alpha
/// passes. Without a loaded profile the source is copied unchanged.
// Kernel: "kernel_korvell_camera_profile" (framework/shaders/shared/CameraProfile.h)
class CameraProfileKernel : public Kernel {
public:
    /// Looks the profile up already (see set_state). Either texture may be empty until
    /// process_textures sets it.
    CameraProfileKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                        const std::string& library_path);
    ~CameraProfileKernel() override;

    /// Copies the State and looks its profile up again on the kernel's queue; the result replaces
    /// the previous profile, also when there is none (no file named, a missing or unreadable file:
    /// the cache logs those). Throws what the GPU layer throws while a new LUT is built.
    void set_state(const State& state);
    /// The LUT lookup when a profile with a LUT is loaded, else a copy of the source. Throws
    /// std::runtime_error.
    void process() override;
    /// Binds the profile's LUT (argument 2) when there is one.
    void setup(CommandEncoder& encoder) override;

private:
    State state_;
    std::shared_ptr<CameraProfile> profile_;
};

} // namespace korvell
