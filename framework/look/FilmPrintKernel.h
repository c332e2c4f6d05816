#pragma once

#include "core/State.h"
#include "framework/look/FilmPrintKernelProfile.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

// Kernel: "kernel_film_print" (framework/shaders/shared/FilmPrint.h)

/// The print stage's tone controls (exposure in stops, tonal contrast softened by the print
/// density, colour density, optional print-film emulation) from the State's `print_options`:
/// every pixel is looked up in a LUT baked from them and mixed with the input by an opacity.
/// Without emulation the opacity grows from 0 with the size of the adjustments, so neutral
/// settings copy the input unchanged (and bake nothing). Alpha is always the input's.
///
/// The LUT is baked at most once per run, and only when the settings changed since the last
/// bake (see print_lut_cache).
class FilmPrintKernel : public Kernel {
public:
    /// Throws texture::memory_exception when the queue's identity LUT cannot be made.
    FilmPrintKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);

    /// Replaces the State copies of this kernel and its profile; the LUT is baked at the next run.
    void set_state(const State& state);
    const State& get_state() const;

    /// 1 with print-film emulation; otherwise min(ln(1 + 500 amount), 1) with amount = |exposure /
    /// 3| + |contrast| + |colour density|, 0 for a neutral (or not-a-number) amount.
    static float opacity(const states::Print& print);

    /// Bakes the LUT first when it is stale and the opacity is above 0, then runs the lookup.
    void process() override;
    /// Argument 2 the print LUT (the identity LUT at opacity 0, where it is not read), 3 the opacity.
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<impl::FilmPrintKernelProfile>& get_profile() const;

private:
    State state_;
    std::shared_ptr<impl::FilmPrintKernelProfile> profile_;
};

} // namespace korvell
