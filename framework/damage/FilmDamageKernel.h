#pragma once

#include "core/State.h"
#include "gpu/runtime/PassKernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Film damage: dust, hairs and scratches drawn over the frame, one patch kernel per enabled
/// damage type of `film_damage`, in list order, each type drawing onto what the one before drew.
/// The frame is copied once for all types. Copies the source when film damage is off, lists no
/// type, or no type has a bundle in the patch repository. The source and the destination may be
/// one texture. A region handle (Kernel::set_region) places the patches as in the full frame the
/// region is cut from.
// Kernels: "kernel_korvell_patch01_overlay" .. "kernel_korvell_patch06_overlay"
// (framework/shaders/shared/FilmDamage.h), "kernel_korvell_pass".
class FilmDamageKernel : public PassKernel {
public:
    FilmDamageKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                     const std::string& library_path);

    /// Replaces the State copy (the chain hands every frame's State here before the run).
    void set_state(const State& state);

    /// Throws std::runtime_error without a source or a destination, texture::memory_exception
    /// when a working texture cannot be made. Failures of single passes are logged and skipped.
    void process() override;

    /// The gate mask, 1 but under the perforation holes: every patch pixel is multiplied by it.
    /// Written by the chain's overscan listener; empty (no mask) until then.
    std::shared_ptr<TextureHolder> damage_mask;

private:
    State state_;
};

} // namespace korvell
