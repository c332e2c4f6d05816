/*
 * Builds the look's processing chain. The constructor creates one kernel per included feature,
 * hands them to the filter through add in chain order, and wires the overscan kernel's mask to the
 * kernels that need it. update then pushes the state into each kernel that exists and switches it
 * on or off. Which kernels exist is fixed by the include flags at construction, while enabled
 * flags are read on every update, so update cannot turn on a feature that was not included at
 * construction. While overscan is off, update hands the aux texture set on the Base to the masked
 * kernels.
 */
#include "framework/processor/Base.h"

#include "framework/damage/FilmDamageKernel.h"
#include "framework/gate/OverscanKernel.h"
#include "framework/look/CAReductionKernel.h"
#include "framework/look/CLutNormalize.h"
#include "framework/look/CameraProfile.h"
#include "framework/look/ColorHeadKernel.h"
#include "framework/look/FilmBloomKernel.h"
#include "framework/look/FilmCompression.h"
#include "framework/look/FilmExpandKernel.h"
#include "framework/look/FilmGrainKernel.h"
#include "framework/look/FilmPrintKernel.h"
#include "framework/look/FilmProfile.h"
#include "framework/look/FilmSaturationKernel.h"
#include "framework/look/HalationBloomMixer.h"
#include "framework/look/HalationKernel.h"
#include "framework/look/ScanGrainKernel.h"
#include "framework/look/SourceBoost.h"
#include "framework/look/StreamTransform.h"
#include "framework/look/VignetteKernel.h"
#include "framework/look/WBKernel.h"
#include "framework/processor/CineonPrintLog.h"

namespace korvell::processor {

namespace {

/// Hands the overscan kernel's mask to `kernel` (through `assign`) whenever the overscan kernel
/// has built one; a listener for no kernel does nothing. Both are held weakly: the listener lives
/// in the overscan kernel, and neither kernel may keep the other alive.
template <typename K, typename Assign>
void add_mask_listener(const std::shared_ptr<OverscanKernel>& overscan, const std::shared_ptr<K>& kernel,
                       Assign assign) {
    // Without an overscan kernel there is no mask to forward, so no listener is registered.
    if (!overscan) return;
    overscan->add_overscan_listener(
        [producer = std::weak_ptr<OverscanKernel>(overscan), consumer = std::weak_ptr<K>(kernel), assign] {
            const auto from = producer.lock();
            const auto to = consumer.lock();
            // Runs only while both kernels are alive; after either is destroyed the listener stays
            // registered but does nothing.
            if (from && to) assign(*to, from->get_overscan_mask());
        });
}

/// The masked kernels' setters.
constexpr auto assign_mask = [](auto& kernel, const std::shared_ptr<TextureHolder>& mask) {
    kernel.assign_overscan_mask(mask);
};

} // namespace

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
    const auto transform = [&](const SpaceDescriptor& space, int direction) {
        // Input and output transforms share the input space and differ only in direction.
        return std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, space, direction, 1.0f,
                                                 wait_until_completed, library_path);
    };

    const bool input = state.input.include;
    // The transforms exist when either the input or the camera feature is included, but the camera
    // kernels below need both.
    const bool input_group = input || state.input.camera.include;
    const bool print = state.print_options.include;
    if (input_group) {
        input_transform_ = transform(state.input.space, StreamTransform::inverse);
        add(input_transform_, state.input.space_active);
    }
    if (input && state.input.camera.include) {
        add(make(source_boost_kernel_), true);
        add(make(camera_profile_kernel_), true);
    }
    if (input && state.input.ca_reduction.include) add(make(ca_reduction_kernel_), true);
    if (input) add(make(white_balance_kernel_), true);
    if (state.film_compression.include) add(make(film_compression_kernel_), true);

    // Made here and added later, so that the kernels that follow can listen to the overscan
    // kernel; film damage first.
    if (state.film_damage.include) make(film_damage_kernel_);
    if (state.overscan.include) {
        make(overscan_kernel_);
        // The damage kernel's field is set directly instead of through assign_mask; it is wired
        // before it is added, which happens near the end of the chain.
        add_mask_listener(overscan_kernel_, film_damage_kernel_,
                          [](FilmDamageKernel& kernel, const std::shared_ptr<TextureHolder>& mask) {
                              kernel.damage_mask = mask;
                          });
    }

    const bool halation = state.halation_options.include, bloom = state.bloom_options.include;
    // At most one of the three halation/bloom kernels exists; the mixer takes over when both
    // effects are included.
    if (halation && bloom) {
        add(make(halation_bloom_mixer_), true);
        add_mask_listener(overscan_kernel_, halation_bloom_mixer_, assign_mask);
    } else if (halation) {
        add(make(halation_kernel_), true);
        add_mask_listener(overscan_kernel_, halation_kernel_, assign_mask);
    } else if (bloom) {
        add(make(bloom_kernel_), true);
        add_mask_listener(overscan_kernel_, bloom_kernel_, assign_mask);
    }

    if (state.vignette_options.include) add(make(vignette_kernel_), true);
    // The overscan kernel enters the chain here, after the vignette and before grain, although it
    // was made before halation and bloom.
    if (overscan_kernel_) add(overscan_kernel_, true);

    if (state.grain_options.include) {
        // Both grain kernels are made whatever the type, so update can switch between them; only
        // film grain listens for the mask. With type 1, film grain is added with false and scan
        // grain with true.
        make(film_grain_kernel_);
        make(scan_grain_kernel_);
        add_mask_listener(overscan_kernel_, film_grain_kernel_, assign_mask);
        add(film_grain_kernel_, state.grain_options.type == 0);
        add(scan_grain_kernel_, state.grain_options.type == 1);
    }

    if (print) add(make(film_print_kernel_), true);
    if (state.film.include) {
        // Built directly rather than through make: this constructor takes no state and an extra
        // false argument.
        film_normalize_kernel_ = std::make_shared<FilmNormalizeKernel>(command_queue, nullptr, nullptr, false,
                                                                       wait_until_completed, library_path);
        add(film_normalize_kernel_, true);
        add(make(film_profile_kernel_), true);
    }
    if (print && state.print_options.print_media.include) {
        add(make(film_print_profile_kernel_), true);
        // Added with false, unlike the print profile before it; update enables it only for the
        // cineon print space with print on.
        cineon_print_log_transform_ = transform(cineon_print_log_descriptor(), StreamTransform::inverse);
        add(cineon_print_log_transform_, false);
    }
    if (state.expand.include) add(make(film_expand_kernel_), true);
    if (state.print_options.color_head.include || state.film_breath.include) {
        make(color_head_kernel_);
        add_mask_listener(overscan_kernel_, color_head_kernel_,
                          [](ColorHeadKernel& kernel, const std::shared_ptr<TextureHolder>& mask) {
                              kernel.overscan_mask = mask;
                          });
        // On only when the update says so.
        add(color_head_kernel_, false);
    }

    // Film damage was made early so it could get a listener, but it joins the chain only here,
    // after colour head.
    if (film_damage_kernel_) add(film_damage_kernel_, true);
    if (print || state.film_breath.include) add(make(film_saturation_kernel_), true);
    if (input_group) {
        output_transform_ = transform(state.input.space, StreamTransform::forward);
        // Added with output.space_active, not the input.space_active flag used for the input
        // transform.
        add(output_transform_, state.output.space_active);
    }
}

Base::~Base() {
    // Members in reverse order, then the chain.
    aux_texture_.reset();
    overscan_kernel_.reset();
    film_damage_kernel_.reset();
    vignette_kernel_.reset();
    color_head_kernel_.reset();
    film_saturation_kernel_.reset();
    film_print_kernel_.reset();
    film_expand_kernel_.reset();
    film_print_profile_kernel_.reset();
    film_profile_kernel_.reset();
    film_normalize_kernel_.reset();
    halation_bloom_mixer_.reset();
    bloom_kernel_.reset();
    halation_kernel_.reset();
    scan_grain_kernel_.reset();
    film_grain_kernel_.reset();
    white_balance_kernel_.reset();
    ca_reduction_kernel_.reset();
    camera_profile_kernel_.reset();
    film_compression_kernel_.reset();
    source_boost_kernel_.reset();
    cineon_print_log_transform_.reset();
    output_transform_.reset();
    input_transform_.reset();
}

bool Base::conversion_needed(const State& state) {
    const bool working_form_tools =
        state.input.ca_reduction.enabled || state.expand.enabled || state.print_options.enabled ||
        state.print_options.color_head.enabled || state.film.enabled || state.grain_options.enabled ||
        state.bloom_options.enabled || state.halation_options.enabled || state.vignette_options.enabled ||
        state.film_breath.enabled;
    // With every listed tool disabled and input and target spaces of the same id, no conversion is
    // needed, and update disables both transforms.
    return working_form_tools || state.input.space.id != state.input.target_space.id;
}

bool Base::camera_on(const State& state) {
    return state.input.space.type == KRVL_Camera && state.input.camera.enabled;
}

bool Base::normalize_on(const State& state) {
    // A print media profile named "linear" decides alone: normalisation then follows film.enabled
    // even if the film profile does not ask for it. Otherwise it needs the film profile's
    // normalize flag plus film or print enabled.
    if (state.print_options.print_media.profile.id == "linear") return state.film.enabled;
    if (state.film.profile.normalize) return state.film.enabled || state.print_options.enabled;
    return false;
}

void Base::update(const State& state) {
    const bool conversion = conversion_needed(state);
    const bool camera = camera_on(state);
    const bool overscan_on = state.overscan.enabled;
    const bool print_on = state.film_breath.enabled || state.print_options.enabled;
    // Handed to the masked kernels only while overscan is off; under overscan they keep theirs.
    const auto aux = [&](Kernel& kernel) {
        if (!overscan_on) kernel.set_aux_texture(aux_texture_);
    };

    // A transform runs only when conversion_needed holds and its own space flag is set; the same
    // rule gates the output transform at the end.
    if (input_transform_) set_enabled(input_transform_, conversion && state.input.space_active);
    if (film_compression_kernel_) {
        film_compression_kernel_->set_state(state);
        set_enabled(film_compression_kernel_, state.film_compression.enabled);
    }
    // Source boost and white balance both follow input.enabled; the camera profile follows
    // camera_on instead.
    if (source_boost_kernel_) {
        source_boost_kernel_->set_state(state);
        set_enabled(source_boost_kernel_, state.input.enabled);
    }
    if (camera_profile_kernel_) {
        // Only the camera source loads a camera profile.
        if (camera) camera_profile_kernel_->set_state(state);
        set_enabled(camera_profile_kernel_, camera);
    }
    if (ca_reduction_kernel_) {
        ca_reduction_kernel_->set_state(state);
        set_enabled(ca_reduction_kernel_, state.input.ca_reduction.enabled);
    }
    if (white_balance_kernel_) {
        white_balance_kernel_->set_state(state);
        set_enabled(white_balance_kernel_, state.input.enabled);
    }
    if (halation_bloom_mixer_ && (state.halation_options.enabled || state.bloom_options.enabled)) {
        // With both effects off the mixer's flag keeps its value.
        aux(*halation_bloom_mixer_);
        halation_bloom_mixer_->set_state(state);
        set_enabled(halation_bloom_mixer_, true);
    }
    if (halation_kernel_) {
        aux(*halation_kernel_);
        halation_kernel_->set_state(state);
        set_enabled(halation_kernel_, state.halation_options.enabled);
    }
    if (bloom_kernel_) {
        aux(*bloom_kernel_);
        bloom_kernel_->set_state(state);
        set_enabled(bloom_kernel_, state.bloom_options.enabled);
    }
    if (vignette_kernel_) {
        aux(*vignette_kernel_);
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

    if (film_grain_kernel_) {
        aux(*film_grain_kernel_);
        film_grain_kernel_->set_state(state);
        // At most one grain kernel ends up enabled, chosen by type; the scan grain kernel never
        // receives the aux texture.
        set_enabled(film_grain_kernel_, state.grain_options.enabled && state.grain_options.type == 0);
    }
    if (scan_grain_kernel_) {
        scan_grain_kernel_->set_state(state);
        set_enabled(scan_grain_kernel_, state.grain_options.enabled && state.grain_options.type == 1);
    }

    if (film_normalize_kernel_) set_enabled(film_normalize_kernel_, normalize_on(state));
    if (film_profile_kernel_) {
        // The constructor makes the normalize and profile kernels under the same include flag, so
        // this check holds whenever the profile kernel exists.
        if (film_normalize_kernel_) film_profile_kernel_->set_state(state);
        set_enabled(film_profile_kernel_, state.film.enabled);
    }
    if (film_print_profile_kernel_) {
        film_print_profile_kernel_->set_state(state);
        // Both conditions are needed: without an existing print media profile this kernel stays
        // off even with print enabled.
        set_enabled(film_print_profile_kernel_,
                    state.print_options.print_media.profile.is_exist && state.print_options.enabled);
    }
    if (cineon_print_log_transform_)
        set_enabled(cineon_print_log_transform_, state.print_options.cineon_print_space && state.print_options.enabled);
    if (color_head_kernel_) {
        color_head_kernel_->set_state(state);
        set_enabled(color_head_kernel_, state.film_breath.enabled || state.print_options.color_head.enabled);
    }

    if (overscan_kernel_) {
        overscan_kernel_->set_state(state);
        // overscan.enabled drives this kernel and, through aux, also decides whether the masked
        // kernels get the aux texture.
        set_enabled(overscan_kernel_, overscan_on);
    }
    if (film_damage_kernel_) {
        aux(*film_damage_kernel_);
        film_damage_kernel_->set_state(state);
        set_enabled(film_damage_kernel_, state.film_damage.enabled);
    }

    if (film_expand_kernel_) {
        film_expand_kernel_->set_state(state);
        set_enabled(film_expand_kernel_, state.expand.enabled);
    }
    if (output_transform_) set_enabled(output_transform_, conversion && state.output.space_active);
}

// Only stored here; kernels receive it at the next update, and only while overscan is off.
void Base::set_aux_texture(const std::shared_ptr<TextureHolder>& texture) { aux_texture_ = texture; }

const std::shared_ptr<TextureHolder>& Base::get_aux_texture() const { return aux_texture_; }

} // namespace korvell::processor
