#pragma once

#include "core/State.h"
#include "core/states/FilmCompression.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// The soft highlight shoulder of film: highlights pressed down by a power curve, rescaled to a
/// white point and laid in by a bell-shaped highlight weight. Keeps only the State's
/// `film_compression` record. Writes alpha 1.
/// Kernel: "kernel_korvell_film_compression" (framework/shaders/shared/FilmCompression.h).
class FilmCompression : public Kernel {
public:
    FilmCompression(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);

    void set_state(const State& state);

    /// Binds highlights_tone, highlights_threshold, white_point and preserve_saturation
    /// (arguments 2 to 5).
    void setup(CommandEncoder& encoder) override;

private:
    states::FilmCompression film_compression_;
};

} // namespace korvell
