#pragma once

#include "core/State.h"
#include "core/states/FilmProfile.h"
#include "core/states/SpaceDescriptor.h"
#include "gpu/runtime/Kernel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvell {

class FilmProfile;

/// The colour response of a film stock or print medium: the film-profile file that a film record
/// names, loaded for the input colour space through the process-wide film profile cache, holds
/// under, normal and over exposure LUTs (0, 1, 2). The normal LUT's colour is mixed with the under
/// LUT's (iso_index at or below 0) or the over LUT's (above) by 1 - exp(-2 iso_index^2), optionally
/// through the paper compensation and the compression curves, and mixed with the input by the
/// record's opacity; alpha passes. LUTs are read at the colour clamped to [0, 1]. Without a loaded
/// profile holding all three LUTs the source is copied unchanged.
// Kernel: "kernel_korvell_film_profile" (framework/shaders/shared/FilmProfile.h)
class FilmBaseProfileKernel : public Kernel {
public:
    /// Looks the profile up already (see set_profile). Either texture may be empty until
    /// process_textures sets it.
    FilmBaseProfileKernel(const void* command_queue, const states::FilmProfile& film, const SpaceDescriptor& space,
                          int option, const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                          const std::string& library_path);
    ~FilmBaseProfileKernel() override;

    /// Copies the settings and looks the record's profile up again on the kernel's queue; the
    /// result replaces the previous profile, also when there is none (the cache logs why). Throws
    /// what the GPU layer throws while new LUTs are built.
    void set_profile(const states::FilmProfile& film, const SpaceDescriptor& space, int option);
    /// The profile lookup when a profile with LUTs 0, 1 and 2 is loaded, else a copy of the
    /// source. Throws std::runtime_error.
    void process() override;
    /// Binds the three LUTs and the record's settings: arguments 2 to 10.
    void setup(CommandEncoder& encoder) override;

private:
    states::FilmProfile film_;
    SpaceDescriptor space_;
    std::int32_t option_ = 0;
    std::shared_ptr<FilmProfile> profile_;
};

/// The film stock of the State's `film` record.
class FilmProfileKernel : public FilmBaseProfileKernel {
public:
    FilmProfileKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    void set_state(const State& state);
};

/// The print medium of the State's `print_options.print_media` record, always without the
/// compression curves, whatever the record says.
class FilmPrintProfileKernel : public FilmBaseProfileKernel {
public:
    FilmPrintProfileKernel(const void* command_queue, const State& state,
                           const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                           const std::string& library_path);
    void set_state(const State& state);
};

} // namespace korvell
