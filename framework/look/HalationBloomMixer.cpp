/*
 * Merges halation and bloom into one frame. process renders each enabled effect from the source
 * into its own temporary texture with a kernel built for that call, passing on this mixer's region
 * and overscan mask. It then runs the mixer's own shader over the source into the destination,
 * with setup binding the two images and the enable and mask-view flags. The temporary textures
 * live only for one process call.
 */
#include "framework/look/HalationBloomMixer.h"

#include "framework/look/FilmBloomKernel.h"
#include "framework/look/HalationKernel.h"
#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/runtime/PassKernel.h"
#include "framework/look/WorkingTextures.h"
#include "gpu/textures/TextureHolder.h"

#include <cstdint>
#include <stdexcept>

namespace korvell {

HalationBloomMixer::HalationBloomMixer(const void* command_queue, const State& state,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                       const std::string& library_path)
    : Kernel(command_queue, "kernel_halation_bloom_mixer", source, destination, wait_until_completed, library_path) {
    set_state(state);
}

HalationBloomMixer::~HalationBloomMixer() = default;

void HalationBloomMixer::set_source(const std::shared_ptr<TextureHolder>& source) { Kernel::set_source(source); }

void HalationBloomMixer::set_state(const State& state) {
    // The State's own mask-view modes are kept for arguments 6 and 7. The copy handed to the
    // effect kernels then gets bloom's mode set and halation's cleared.
    bloom_mask_mode_ = state.bloom_options.mask_view.mode;
    halation_mask_mode_ = state.halation_options.mask_view.mode;
    state_ = state;
    state_.bloom_options.mask_view.mode = true;
    state_.halation_options.mask_view.mode = false;
}

// Held and passed on to each effect kernel built in process.
void HalationBloomMixer::assign_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

void HalationBloomMixer::setup(CommandEncoder& encoder) {
    // A disabled effect's image is never read; the other one stands in for it.
    encoder.set(bloom_texture_ ? bloom_texture_ : halation_texture_, 2);
    encoder.set(halation_texture_ ? halation_texture_ : bloom_texture_, 3);
    encoder.set(static_cast<std::uint32_t>(state_.bloom_options.enabled ? 1 : 0), 4);
    encoder.set(static_cast<std::uint32_t>(state_.halation_options.enabled ? 1 : 0), 5);
    encoder.set(static_cast<std::uint32_t>(bloom_mask_mode_ ? 1 : 0), 6);
    encoder.set(static_cast<std::uint32_t>(halation_mask_mode_ ? 1 : 0), 7);
}

void HalationBloomMixer::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination)
        throw std::runtime_error("HalationBloomMixer: process needs a source and a destination");
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const bool halation = state_.halation_options.enabled;
    const bool bloom = state_.bloom_options.enabled;

    if (!halation && !bloom) {
        // Nothing to merge: a copy, without the two frame-sized textures.
        if (source != destination) PassKernel(queue, source, destination, wait, library).process();
        return;
    }

    // The bloom's light, clamped to 0..1, fits half floats; the halation picture is the whole
    // frame and keeps the source's format, so the merge neither rounds the frame to half
    // precision nor turns values above the half-float range into infinities.
    TextureDesc light = source->get_desc();
    light.pixel_format = intermediate_pixel_format;
    bloom_texture_ = bloom ? light.make(queue) : nullptr;
    // A texture is made only for an enabled effect; the other stays empty and setup binds the
    // enabled one in its slot.
    halation_texture_ = halation ? source->get_desc().make(queue) : nullptr;
    if (halation) {
        // Built fresh on each call from the modified State copy; its textures are given through
        // process_textures rather than the constructor.
        HalationKernel kernel(queue, state_, nullptr, nullptr, wait, library);
        kernel.set_region(get_region());
        kernel.assign_overscan_mask(overscan_mask_);
        kernel.process_textures(source, halation_texture_);
    }
    if (bloom) {
        FilmBloomKernel kernel(queue, state_, nullptr, nullptr, wait, library);
        kernel.set_region(get_region());
        kernel.assign_overscan_mask(overscan_mask_);
        kernel.process_textures(source, bloom_texture_);
    }

    // Run only after both effects are rendered, since setup binds their textures to arguments 2
    // and 3.
    run_into(*this, source, destination);
    bloom_texture_.reset();
    // Released after the merge so the frame-sized textures are not held between calls.
    halation_texture_.reset();
}

} // namespace korvell
