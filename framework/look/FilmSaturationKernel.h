#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Print saturation (`print_options.saturation`): each colour laid over its Rec.601 grey in the
/// Normal mode, so an in-range colour keeps saturation^2 of its distance from the grey. Writes
/// alpha 1.
/// Kernel: "kernel_film_saturation" (framework/shaders/shared/FilmSaturation.h).
class FilmSaturationKernel : public Kernel {
public:
    FilmSaturationKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path);

    void set_state(const State& state);

    /// Binds level (always 0: the base is the grey) and saturation (arguments 2 and 3).
    void setup(CommandEncoder& encoder) override;

private:
    State state_;
};

} // namespace korvell
