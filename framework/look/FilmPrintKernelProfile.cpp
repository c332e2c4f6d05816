/*
 * Bakes and holds the print LUT for a State's print options. The constructor takes the queue's
 * identity LUT from the shared print LUT cache, and set_state only marks the copied State stale.
 * process then asks the cache for the LUT of the current settings, handing it a callback that runs
 * this kernel from the identity texture into the cache's target. setup binds the same figures the
 * cache was asked with, since both come from get_settings over state_.
 */
#include "framework/look/FilmPrintKernelProfile.h"

#include "gpu/textures/TextureHolder.h"

namespace korvell::impl {

FilmPrintKernelProfile::FilmPrintKernelProfile(const void* command_queue, const State& state,
                                               bool wait_until_completed, const std::string& library_path)
    : korvell::Kernel(command_queue, "kernel_film_print_lut", nullptr, nullptr, wait_until_completed, library_path),
      state_(state), identity_lut_(print_lut_cache_instance().get_identity(command_queue)) {
    set_lane_wise(true);
}

void FilmPrintKernelProfile::set_state(const State& state) {
    state_ = state;
    // Only the flag changes here; the LUT is looked up again on the next process.
    stale_ = true;
}

const State& FilmPrintKernelProfile::get_state() const { return state_; }

bool FilmPrintKernelProfile::is_stale() const { return stale_; }

print_lut_cache::settings FilmPrintKernelProfile::get_settings() const {
    const states::Print& print = state_.print_options;
    print_lut_cache::settings settings;
    settings.exposure = print.exposure;
    settings.print_film_emulation = print.print_film_emulation ? 1u : 0u;
    settings.contrast = interpolate_range(print.tonal_contrast);
    settings.print_density = print.print_density;
    settings.color_density = interpolate_range(print.color_density);
    settings.model = print.print_model;
    settings.library_path = get_library_path();
    return settings;
}

void FilmPrintKernelProfile::process() {
    // A held LUT is reused until set_state marks it stale; a new kernel starts stale and with no
    // LUT, so its first call always asks the cache.
    if (!stale_ && print_lut_) return;
    print_lut_ = print_lut_cache_instance().get_print_lut(
        get_command_queue(), get_settings(),
        [this](const std::shared_ptr<TextureHolder>& identity, const std::shared_ptr<TextureHolder>& target) {
            set_source(identity);
            set_destination(target);
            korvell::Kernel::process();
        });
    // Cleared only after the lookup returns, so a throw leaves the LUT stale and the next call
    // tries again.
    stale_ = false;
}

void FilmPrintKernelProfile::process_textures(const std::shared_ptr<TextureHolder>&,
                                              const std::shared_ptr<TextureHolder>&) {
    process();
}

void FilmPrintKernelProfile::setup(CommandEncoder& encoder) {
    const print_lut_cache::settings settings = get_settings();
    encoder.set(settings.exposure, 2);
    encoder.set(settings.print_film_emulation, 3);
    encoder.set(settings.contrast, 4);
    encoder.set(settings.print_density, 5);
    encoder.set(settings.color_density, 6);
    encoder.set(settings.model, 7);
}

const std::shared_ptr<TextureHolder>& FilmPrintKernelProfile::get_identity_lut() const { return identity_lut_; }

const std::shared_ptr<TextureHolder>& FilmPrintKernelProfile::get_print_lut() const { return print_lut_; }

} // namespace korvell::impl
