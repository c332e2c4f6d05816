/*
 * Applies the print look as a lookup through a LUT the profile bakes, mixed with the input by an
 * opacity from the print options. process bakes only when the opacity is positive and the profile
 * reports stale. setup binds the baked LUT, or the identity LUT at opacity 0, together with that
 * same opacity.
 */
#include "framework/look/FilmPrintKernel.h"

#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korvell {

FilmPrintKernel::FilmPrintKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_film_print", source, destination, wait_until_completed, library_path),
      state_(state),
      profile_(std::make_shared<impl::FilmPrintKernelProfile>(command_queue, state_, wait_until_completed,
                                                              library_path)) {
    set_lane_wise(true);
}

void FilmPrintKernel::set_state(const State& state) {
    state_ = state;
    // The profile keeps its own copy, which must follow this one for the stale check to see the
    // change.
    profile_->set_state(state_);
}

const State& FilmPrintKernel::get_state() const { return state_; }

float FilmPrintKernel::opacity(const states::Print& print) {
    if (print.print_film_emulation) return 1.0f;
    // For example exposure 0.3 with zero contrast and density gives amount 0.1, and ln(51) is
    // about 3.9, capped to 1; an amount of 0.001 gives ln(1.5), about 0.41.
    const float amount = std::fabs(print.exposure / 3.0f) + std::fabs(interpolate_range(print.tonal_contrast)) +
                         std::fabs(interpolate_range(print.color_density));
    const float opacity = std::min(std::log(1.0f + 500.0f * amount), 1.0f);
    // A zero amount gives ln 1 = 0, and a not-a-number amount survives std::min and fails this
    // test, so both give 0.
    return opacity > 0.0f ? opacity : 0.0f;
}

void FilmPrintKernel::process() {
    if (opacity(state_.print_options) > 0.0f && profile_->is_stale()) profile_->process();
    Kernel::process();
}

void FilmPrintKernel::setup(CommandEncoder& encoder) {
    const float mix = opacity(state_.print_options);
    const auto& lut = mix > 0.0f ? profile_->get_print_lut() : profile_->get_identity_lut();
    // A positive opacity needs a baked print LUT.
    if (!lut) throw std::runtime_error("FilmPrintKernel::setup: the print LUT of kernel " + get_name() + " is not baked");
    encoder.set(lut, 2);
    encoder.set(mix, 3);
}

const std::shared_ptr<impl::FilmPrintKernelProfile>& FilmPrintKernel::get_profile() const { return profile_; }

} // namespace korvell
