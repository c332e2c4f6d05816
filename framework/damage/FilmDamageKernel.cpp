/*
 * Draws film damage onto a frame. Each enabled damage type of the state is looked up in the patch
 * repository by the hash of its id and drawn by its own PatchKernel. The first kernel reads the
 * source and each later one the destination, so the types build up on one image. When damage is
 * off, no types exist or none is drawn, the source is only carried across. A damage mask comes
 * from the overscan mask or a fallback, and it is dropped after the call if it was made here.
 */
#include "framework/damage/FilmDamageKernel.h"

#include "core/StringHash.h"
#include "core/states/Ranges.h"
#include "framework/damage/PatchKernel.h"
#include "framework/damage/patch_repo.h"
#include "framework/look/OverscanMask.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

FilmDamageKernel::FilmDamageKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                   const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path), state_(state) {}

void FilmDamageKernel::set_state(const State& state) { state_ = state; }

void FilmDamageKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("FilmDamageKernel: process needs a source and a destination");
    const auto copy_source = [&] {
        // Only when source and destination differ is the base pass run; an in-place pass needs
        // nothing.
        if (source != destination) PassKernel::process();
    };

    const states::FilmDamage& damage = state_.film_damage;
    const std::vector<states::PatchState> types = damage.get_damage_types();
    if (!damage.enabled || types.empty()) {
        copy_source();
        return;
    }
    const patch_repo& repository = patch_repo_instance();

    // A mask made here stands for "no mask" during this call only.
    const bool own_mask = !damage_mask;
    overscan_mask_or_fallback(damage_mask, source);
    struct mask_release {
        std::shared_ptr<TextureHolder>& mask;
        bool own;
        ~mask_release() {
            if (own) mask.reset();
        }
    } release{damage_mask, own_mask};

    PatchKernelOptions options;
    options.amount_jitter = damage.amount_jitter;
    options.freeze = damage.freeze;
    options.damage_mask = damage_mask;

    const float opacity = interpolate_range(damage.opacity);
    const float chromaticity = interpolate_range(damage.chromaticity);
    const float amount = interpolate_range(damage.total_amount);

    std::shared_ptr<TextureHolder> input = source;
    std::shared_ptr<TextureHolder> scratch;
    bool drawn = false;
    for (states::PatchState type : types) {
        if (!type.enabled) continue;
        const auto bundle = repository.get_bundle(string_hash(type.id));
        if (!bundle) continue;
        // The panel's overall opacity, chromaticity and amount scale each type's own slider value,
        // so a type amount of 4 with the total amount mapped to 0.5 draws with 2. The type is a
        // copy, so the state keeps its values.
        type.opacity.value *= opacity;
        type.chromaticity.value *= chromaticity;
        type.amount.value *= amount;
        PatchKernel patches(get_command_queue(), type, bundle, options, input, destination, get_wait_completed(),
                            get_library_path());
        patches.set_region(get_region());
        patches.set_scratch(scratch);
        patches.process();
        // The scratch texture is handed from one PatchKernel to the next.
        scratch = patches.get_scratch();
        input = destination;
        drawn = true;
    }
    if (!drawn) copy_source();
}

} // namespace korvell
