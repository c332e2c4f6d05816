/*
 * Runs a film-profile lookup over a frame. set_profile copies a film record and asks the
 * process-wide film profile cache for its profile on the kernel's queue. process runs the lookup
 * when all three exposure LUTs are loaded and otherwise copies the source, while setup binds the
 * LUTs and the record's settings. FilmProfileKernel feeds it the State's film record and
 * FilmPrintProfileKernel the print medium with compression forced off; both call set_profile again
 * from set_state.
 */
#include "framework/look/FilmProfile.h"

#include "core/states/Ranges.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "platform/profiles/FilmProfile.h"
#include "platform/profiles/ProfileCache.h"
#include "platform/profiles/ProfileKey.h"

#include <cmath>
#include <stdexcept>

namespace korvell {

namespace {

/// Every caller of the film profile cache asks with this option.
constexpr int profile_option = 2;

/// The under, normal and over LUTs.
constexpr std::int32_t lut_count = 3;

/// The texture of LUT `index`, else empty.
std::shared_ptr<TextureHolder> lut_texture(const std::shared_ptr<FilmProfile>& profile, std::int32_t index) {
    // A profile that failed to load, or one missing a LUT, gives an empty texture rather than a
    // throw, so has_luts and setup can ask for each index.
    if (!profile) return nullptr;
    const auto& lut = profile->get_clut(index);
    return lut ? lut->get_texture() : nullptr;
}

bool has_luts(const std::shared_ptr<FilmProfile>& profile) {
    for (std::int32_t i = 0; i < lut_count; ++i)
        if (!lut_texture(profile, i)) return false;
    return true;
}

/// The print medium never uses the compression curves.
states::FilmProfile without_compression(states::FilmProfile media) {
    // The record is taken by value, so the caller's State keeps its own switch.
    media.compression_enabled = false;
    return media;
}

} // namespace

FilmBaseProfileKernel::FilmBaseProfileKernel(const void* command_queue, const states::FilmProfile& film,
                                             const SpaceDescriptor& space, int option,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_film_profile", source, destination, wait_until_completed, library_path) {
    set_profile(film, space, option);
}

FilmBaseProfileKernel::~FilmBaseProfileKernel() = default;

void FilmBaseProfileKernel::set_profile(const states::FilmProfile& film, const SpaceDescriptor& space, int option) {
    film_ = film;
    space_ = space;
    option_ = option;
    const auto& file = film_.profile;
    // The request uses the file and cache directory paths, the input space and the option. Its
    // result overwrites profile_ even when empty, so a failed lookup turns the kernel into a copy.
    profile_ = platform::film_profile_cache_get(platform::film_profile_cache_instance(), get_command_queue(),
                                                file.get_file_path(), file.get_cache_dir_path(),
                                                platform::profile_key(), space_, option_);
}

void FilmBaseProfileKernel::process() {
    if (!get_source() || !get_destination())
        throw std::runtime_error(get_name() + ": process needs a source and a destination");
    // All three LUTs are needed: a profile with any one missing falls through to the copy below.
    if (has_luts(profile_)) {
        Kernel::process();
        return;
    }
    // Without a profile the frame passes; in place it is already where it belongs.
    if (get_source() != get_destination())
        PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), "").process();
}

void FilmBaseProfileKernel::setup(CommandEncoder& encoder) {
    // A missing LUT is left unbound; process calls Kernel::process only when has_luts found all
    // three.
    for (std::int32_t i = 0; i < lut_count; ++i)
        if (const auto lut = lut_texture(profile_, i)) encoder.set(lut, static_cast<std::uint32_t>(2 + i));
    const float iso_index = film_.iso_index;
    encoder.set(interpolate_range(film_.aux_range), 5);
    encoder.set(iso_index, 6);
    // The weight of the normal LUT: a Gaussian of 2 iso_index.
    encoder.set(std::exp(-2.0f * iso_index * iso_index), 7);
    encoder.set(static_cast<std::uint32_t>(film_.compression_enabled), 8);
    encoder.set(interpolate_range(film_.compression_impact), 9);
    encoder.set(static_cast<std::uint32_t>(film_.compensate_paper), 10);
}

FilmProfileKernel::FilmProfileKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, state.film, state.input.space, profile_option, source, destination,
                            wait_until_completed, library_path) {}

// Looks the profile up again from the film record, with the same fixed option as at construction.
void FilmProfileKernel::set_state(const State& state) { set_profile(state.film, state.input.space, profile_option); }

// One lookup, with compression already off: the switch takes no part in the cache's request, so
// the record as given would find the same profile.
FilmPrintProfileKernel::FilmPrintProfileKernel(const void* command_queue, const State& state,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, without_compression(state.print_options.print_media), state.input.space,
                            profile_option, source, destination, wait_until_completed, library_path) {}

void FilmPrintProfileKernel::set_state(const State& state) {
    // Strips compression again so a later State is treated like the one given to the constructor.
    set_profile(without_compression(state.print_options.print_media), state.input.space, profile_option);
}

} // namespace korvell
