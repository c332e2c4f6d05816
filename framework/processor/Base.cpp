#include "framework/processor/Base.h"

#include "framework/look/FilmPrintKernel.h"
#include "framework/look/VignetteKernel.h"

namespace korvell::processor {

Base::Base(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name_ = "Base Filter";
    const auto& q = command_queue;
    const auto& wait = wait_until_completed;
    const auto& path = library_path;

    // Steps 1 to 7 (input transform, source boost, camera profile, CA reduction, white balance,
    // film compression, halation and bloom), and the film-damage and overscan kernels that are
    // made right after film compression so that listeners can be added to the overscan kernel,
    // come here.

    if (state.vignette_options.include) {
        vignette_kernel_ = std::make_shared<VignetteKernel>(q, state, nullptr, nullptr, wait, path);
        add(vignette_kernel_, true);
    }

    // Overscan, then film and scan grain (with the film grain's overscan listener), come here.

    if (state.print_options.include) {
        film_print_kernel_ = std::make_shared<FilmPrintKernel>(q, state, nullptr, nullptr, wait, path);
        add(film_print_kernel_, true);
    }

    // Film normalize, film profile, print profile, Cineon print log, expand, colour head (with its
    // overscan listener), film damage, saturation and the output transform come here.
}

Base::~Base() {
    // Members in reverse order, then the chain.
    aux_texture_.reset();
    vignette_kernel_.reset();
    film_print_kernel_.reset();
}

bool Base::conversion_needed(const State& state) {
    const bool working_form_tools =
        state.input.ca_reduction.enabled || state.expand.enabled || state.print_options.enabled ||
        state.print_options.color_head.enabled || state.film.enabled || state.grain_options.enabled ||
        state.bloom_options.enabled || state.halation_options.enabled || state.vignette_options.enabled ||
        state.film_breath.enabled;
    return working_form_tools || state.input.space.id != state.input.target_space.id;
}

bool Base::camera_on(const State& state) {
    return state.input.space.type == KRVL_Camera && state.input.camera.enabled;
}

void Base::update(const State& state) {
    const bool overscan_on = state.overscan.enabled;
    const bool print_on = state.film_breath.enabled || state.print_options.enabled;

    // Input transform, film compression, source boost, camera profile, CA reduction, white
    // balance, the halation-bloom mixer, halation and bloom come here.

    if (vignette_kernel_) {
        if (!overscan_on) vignette_kernel_->set_aux_texture(aux_texture_);
        vignette_kernel_->set_state(state);
        // Inside the gate the overscan kernel runs a vignette of its own.
        set_enabled(vignette_kernel_, state.vignette_options.enabled && !overscan_on);
    }
    if (film_print_kernel_) {
        film_print_kernel_->set_state(state);
        set_enabled(film_print_kernel_, print_on);
    }

    // Saturation, film and scan grain, film normalize, film profile, print profile, Cineon print
    // log, colour head, overscan, film damage, expand and the output transform come here.
}

void Base::set_aux_texture(const std::shared_ptr<TextureHolder>& texture) { aux_texture_ = texture; }

const std::shared_ptr<TextureHolder>& Base::get_aux_texture() const { return aux_texture_; }

} // namespace korvell::processor
