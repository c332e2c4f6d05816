#pragma once

#include "core/State.h"
#include "framework/look/print_lut_cache.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell::impl {

// Kernel: "kernel_film_print_lut" (framework/shaders/shared/FilmPrint.h)

/// The print LUT of FilmPrintKernel: the print exposure, contrast and colour density of the
/// State's `print_options` run once over the 65^3 nodes of the queue's identity LUT. LUTs live in
/// print_lut_cache: a LUT already baked on the queue from the same settings is taken as it is.
class FilmPrintKernelProfile : public korvell::Kernel {
public:
    /// Takes the queue's identity LUT (made on the queue's first use). Throws
    /// texture::memory_exception.
    FilmPrintKernelProfile(const void* command_queue, const State& state, bool wait_until_completed,
                           const std::string& library_path);

    /// Replaces the State copy and marks the LUT stale; the next process() bakes it.
    void set_state(const State& state);
    const State& get_state() const;
    /// True from construction and after set_state until the next process().
    bool is_stale() const;
    /// The LUT's settings taken from the State copy.
    print_lut_cache::settings get_settings() const;

    /// When stale, looks up or bakes the print LUT of the current settings. Throws
    /// texture::memory_exception and the GPU layer's std::runtime_error.
    void process() override;
    /// The LUT pass has its own textures: the arguments are ignored.
    void process_textures(const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination) override;
    /// Arguments 2 to 7: exposure, emulation, contrast, print density, colour density, model.
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<TextureHolder>& get_identity_lut() const;
    /// The print LUT of the last process(); empty before it.
    const std::shared_ptr<TextureHolder>& get_print_lut() const;

private:
    State state_;
    std::shared_ptr<TextureHolder> identity_lut_;
    std::shared_ptr<TextureHolder> print_lut_;
    bool stale_ = true;
};

} // namespace korvell::impl
