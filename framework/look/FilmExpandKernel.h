#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Stretches the levels between the `expand` record's black and white points and lays the
/// result over the input in its blend mode at its impact. Alpha passes.
/// Kernel: "kernel_film_expand" (framework/shaders/shared/FilmExpand.h).
class FilmExpandKernel : public Kernel {
public:
    FilmExpandKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                     const std::string& library_path);

    void set_state(const State& state);

    /// Binds black_point, white_point (fractions of the percentages), impact and mode
    /// (arguments 2 to 5).
    void setup(CommandEncoder& encoder) override;

private:
    State state_;
};

} // namespace korvell
