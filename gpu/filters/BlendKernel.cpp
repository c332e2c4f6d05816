/*
 * Sets up the blend: mode and interpolation are range-checked while constructing, a missing mask
 * is replaced by a 1 x 1 white texture, and setup() binds the overlay, the mask flag, opacity,
 * mode, interpolation and mask at arguments 2 to 7 on each run. Opacity and overlay can be changed
 * between runs; a missing overlay is only refused in setup().
 */
#include "gpu/filters/BlendKernel.h"

#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

namespace {

// Mode 9 or -1 throws; 0 to 8 pass.
int checked_mode(int mode) {
    if (mode < 0 || mode >= BlendKernel::mode_count)
        throw std::invalid_argument("BlendKernel: unknown blend mode " + std::to_string(mode));
    return mode;
}

// Only 0 to 3 are accepted.
int checked_interpolation(int interpolation) {
    if (interpolation < 0 || interpolation > 3)
        throw std::invalid_argument("BlendKernel: unknown interpolation mode " + std::to_string(interpolation));
    return interpolation;
}

} // namespace

// has_mask_ is taken from the `mask` argument before mask_ is replaced, so it records whether the
// caller gave one.
BlendKernel::BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination,
                         const std::shared_ptr<TextureHolder>& overlay, const std::shared_ptr<TextureHolder>& mask,
                         float opacity, int mode, int interpolation, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, "kernel_blend", source, destination, wait_until_completed, library_path),
      overlay_(overlay), mask_(mask), opacity_(opacity), mode_(checked_mode(mode)),
      interpolation_(checked_interpolation(interpolation)), has_mask_(mask != nullptr) {
    set_lane_wise(true);
    // The kernel always takes a mask image; without one it is told to skip the read, so the
    // weights are exactly `opacity` rather than a filtered read of a white texel.
    if (!mask_) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        TextureDesc desc;
        desc.width = 1;
        desc.height = 1;
        mask_ = TextureHolder::Make(command_queue, desc, white, false);
    }
}

void BlendKernel::set_opacity(float opacity) { opacity_ = opacity; }

void BlendKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) { overlay_ = overlay; }

void BlendKernel::setup(CommandEncoder& encoder) {
    // Checked here rather than at construction, as set_overlay can supply the overlay after the
    // kernel is made.
    if (!overlay_) throw std::runtime_error("BlendKernel: no overlay texture for kernel " + get_name());
    encoder.set(overlay_, 2);
    encoder.set(static_cast<std::uint32_t>(has_mask_ ? 1 : 0), 3);
    encoder.set(opacity_, 4);
    encoder.set(static_cast<std::int32_t>(mode_), 5);
    encoder.set(static_cast<std::int32_t>(interpolation_), 6);
    encoder.set(mask_, 7);
}

} // namespace korvell
