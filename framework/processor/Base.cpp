#include "framework/processor/Base.h"

#include "framework/look/ColorHeadKernel.h"
#include "framework/look/FilmCompression.h"
#include "framework/look/FilmExpandKernel.h"
#include "framework/look/FilmPrintKernel.h"
#include "framework/look/FilmSaturationKernel.h"
#include "framework/look/VignetteKernel.h"
#include "framework/look/WBKernel.h"

namespace korvell::processor {

Base::Base(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name_ = "Base Filter";
    // Every kernel: the Base's queue, no textures yet, the Base's wait flag and library.
    const auto make = [&]<typename K>(std::shared_ptr<K>& member) {
        member = std::make_shared<K>(command_queue, state, nullptr, nullptr, wait_until_completed, library_path);
        return member;
    };

    // The input transform, source boost, camera profile and CA reduction come here.

    if (state.input.include) add(make(white_balance_kernel_), true);
    if (state.film_compression.include) add(make(film_compression_kernel_), true);

    // The film-damage and overscan kernels are made here (added later), so that the listeners
    // can be added to the overscan kernel; then the halation-bloom step with its listener.

    if (state.vignette_options.include) add(make(vignette_kernel_), true);

    // The overscan step, then film and scan grain (with the film grain's overscan listener).

    if (state.print_options.include) add(make(film_print_kernel_), true);

    // Film normalize, film profile, print profile and the Cineon print log come here.

    if (state.expand.include) add(make(film_expand_kernel_), true);
    // On only when the update says so; its overscan listener is added once the overscan kernel
    // exists.
    if (state.print_options.color_head.include || state.film_breath.include) add(make(color_head_kernel_), false);

    // The film-damage step comes here.

    if (state.print_options.include || state.film_breath.include) add(make(film_saturation_kernel_), true);

    // The output transform comes here.
}

Base::~Base() {
    // Members in reverse order, then the chain.
    aux_texture_.reset();
    vignette_kernel_.reset();
    color_head_kernel_.reset();
    film_saturation_kernel_.reset();
    film_print_kernel_.reset();
    film_expand_kernel_.reset();
    white_balance_kernel_.reset();
    film_compression_kernel_.reset();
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

    // The input transform comes first.

    if (film_compression_kernel_) {
        film_compression_kernel_->set_state(state);
        set_enabled(film_compression_kernel_, state.film_compression.enabled);
    }

    // Source boost, camera profile and CA reduction come here.

    if (white_balance_kernel_) {
        white_balance_kernel_->set_state(state);
        set_enabled(white_balance_kernel_, state.input.enabled);
    }

    // The halation-bloom mixer, halation and bloom come here.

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
    if (film_saturation_kernel_) {
        film_saturation_kernel_->set_state(state);
        set_enabled(film_saturation_kernel_, print_on);
    }

    // Film and scan grain, film normalize, film profile, print profile and the Cineon print log
    // come here.

    if (color_head_kernel_) {
        color_head_kernel_->set_state(state);
        set_enabled(color_head_kernel_, state.film_breath.enabled || state.print_options.color_head.enabled);
    }

    // Overscan and film damage come here.

    if (film_expand_kernel_) {
        film_expand_kernel_->set_state(state);
        set_enabled(film_expand_kernel_, state.expand.enabled);
    }

    // The output transform comes last.
}

void Base::set_aux_texture(const std::shared_ptr<TextureHolder>& texture) { aux_texture_ = texture; }

const std::shared_ptr<TextureHolder>& Base::get_aux_texture() const { return aux_texture_; }

} // namespace korvell::processor
