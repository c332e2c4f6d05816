#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Halation and bloom of one frame together: both are computed from the same input by a
/// temporary HalationKernel and FilmBloomKernel, and merged with their mask views (the added
/// light alone) in one pass; neither glow is computed from the other's output. With both
/// effects off the frame is copied.
// Kernel: "kernel_halation_bloom_mixer" (framework/shaders/shared/FilmHalationBloomMixer.h)
class HalationBloomMixer : public Kernel {
public:
    /// Either texture may be empty until process_textures sets it.
    HalationBloomMixer(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path);
    ~HalationBloomMixer() override;

    /// Throws std::runtime_error without both textures, texture::memory_exception when a
    /// working texture cannot be made. The destination may be the source.
    void process() override;
    /// Binds the two effects' textures, the enabled flags and the caller's mask views.
    void setup(CommandEncoder& encoder) override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;

    /// Keeps the State's two mask views for the merge and copies the State with the bloom's mask
    /// view on and the halation's off: the temporary bloom kernel yields its added light alone,
    /// the halation kernel the whole picture.
    void set_state(const State& state);
    /// Passed on to both temporary kernels.
    void assign_overscan_mask(const std::shared_ptr<TextureHolder>& mask);
    /// The mask assigned last (empty when none).
    const std::shared_ptr<TextureHolder>& overscan_mask() const { return overscan_mask_; }

private:
    State state_;
    bool bloom_mask_mode_ = false;
    bool halation_mask_mode_ = false;
    std::shared_ptr<TextureHolder> bloom_texture_;
    std::shared_ptr<TextureHolder> halation_texture_;
    std::shared_ptr<TextureHolder> overscan_mask_;
};

} // namespace korvell
