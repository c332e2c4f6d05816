/*
 * Runs one frame of the film-gate pass. When overscan is off or the gate is unknown, it falls back
 * to a vignette or a plain copy. With a region, it first rebuilds a full frame around the source.
 * It then places the picture, through TransformKernel and VignetteKernel when the vignette is on,
 * and hands it with the assembled gate pieces to OverscanFrameKernel. With a region, the framed
 * result and its mask are cropped back before the mask goes to the listeners.
 */
#include "framework/gate/OverscanKernel.h"

#include "core/StringHash.h"
#include "framework/gate/GateGeometry.h"
#include "framework/gate/GateRepository.h"
#include "framework/gate/OverscanAssembler.h"
#include "framework/gate/OverscanFrameKernel.h"
#include "framework/gate/TransformKernel.h"
#include "framework/gate/ViewportOverlayKernel.h"
#include "framework/look/VignetteKernel.h"
#include "gpu/textures/TextureCopy.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

namespace korvell {

namespace {

struct region_box {
    float x, y, width, height;
};

/// The region handle when it places the source inside the frame.
std::optional<region_box> usable_region(const std::shared_ptr<const Kernel::Region>& region) {
    if (!region) return std::nullopt;
    const region_box box{(*region)[0], (*region)[1], (*region)[2], (*region)[3]};
    // Lets float rounding put a region's far edge just past 1, as with x 0.3 plus width 0.7000001,
    // without rejecting the region.
    constexpr float slack = 1e-6f;
    const bool finite = std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
                        std::isfinite(box.height);
    if (!finite || box.width <= 0.0f || box.height <= 0.0f || box.x < 0.0f || box.y < 0.0f ||
        box.x + box.width > 1.0f + slack || box.y + box.height > 1.0f + slack)
        return std::nullopt;
    return box;
}

/// A size in whole pixels; the caller has made sure the value is finite and positive.
std::uint64_t whole_pixels(float value) { return static_cast<std::uint64_t>(std::max(1.0f, value)); }

// Margins are the fractions to cut from left, right, top and bottom, in the order Crop takes them.
std::shared_ptr<TextureHolder> crop(const std::shared_ptr<TextureHolder>& texture, float left, float right, float top,
                                    float bottom) {
    // A margin that rounding leaves a hair below zero is none.
    return TextureHolder::Crop(texture, std::max(0.0f, left), std::max(0.0f, right), std::max(0.0f, top),
                               std::max(0.0f, bottom));
}

} // namespace

OverscanKernel::OverscanKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path), OverscanMask(),
      impl_(std::make_shared<impl::OverscanKernelImpl>()) {
    impl_->owner = this;
    impl_->state = state;
}

OverscanKernel::~OverscanKernel() = default;

void OverscanKernel::set_state(const State& state) { impl_->state = state; }

void OverscanKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("OverscanKernel: process needs a source and a destination");
    const State& state = impl_->state;
    // Even with overscan off, the vignette or copy still runs, so the destination is always
    // written.
    if (!state.overscan.enabled) return fallback();
    const states::Overscan overscan = state.overscan;
    // Gates are looked up by the hash of their id; an unknown id falls back like disabled
    // overscan.
    const auto definition = gate_repo_instance().get(string_hash(overscan.id));
    if (!definition) return fallback();

    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();

    // A region: the source pasted into a frame of the full size, red around it.
    TextureDesc full = source->get_desc();
    const auto region = usable_region(get_region());
    std::shared_ptr<TextureHolder> picture = source;
    if (region) {
        // The frame is the source size divided by the region's fraction. A 800-pixel-wide source
        // with region width 0.5 and x 0.25 gives a 1600-pixel frame, truncated to whole pixels,
        // and an x offset of 400.
        const float frame_width = static_cast<float>(full.width) / region->width;
        const float frame_height = static_cast<float>(full.height) / region->height;
        full.width = whole_pixels(frame_width);
        full.height = whole_pixels(frame_height);
        const auto canvas = full.make(queue);
        const math::float2 offset{frame_width * region->x, frame_height * region->y};
        ViewportOverlayKernel(queue, source, canvas, source, offset, false, "").process();
        // From here on, the full-size canvas is the picture that is placed and framed.
        picture = canvas;
    }

    // Horizontal film is worked on turned by a quarter.
    const bool turned = overscan.film_orientation == 1;
    // Placement is computed for the frame as it is worked on, so turned film passes swapped
    // dimensions.
    TextureDesc frame = picture->get_desc();
    if (turned) std::swap(frame.width, frame.height);

    const overscan_placement placement = place_in_gate(*definition, overscan, frame);
    const float zoom = placement.zoom;
    const float tx = placement.shift_x, ty = placement.shift_y;

    // The vignette shades the placed picture, so with it the picture is placed in a texture of
    // its own first; without it the framing pass places the picture where it reads it.
    std::shared_ptr<TextureHolder> placed;
    if (state.vignette_options.include && state.vignette_options.enabled) {
        // The transform is given angle 0 and only scales by zoom and moves by the placement shift,
        // so turned film is rotated beforehand.
        const auto upright = turned ? TextureHolder::Rotate90(picture, rotate_counter_clockwise,
                                                              picture->get_pixel_format())
                                    : picture;
        const auto transformed = frame.make(queue);
        TransformKernel(queue, {-tx, -ty, 0.0f, zoom, zoom}, upright, transformed, false, "").process();
        // The vignette is adjusted to the placed picture. Its first gradient value grows with
        // zoom, and its centre moves by twice the shift less the placement offset. Its ratio also
        // changes sign for turned film.
        State inside = state;
        auto& options = inside.vignette_options;
        options.gradient[0].value *= zoom;
        options.position.coord[0] += 2.0f * (tx - placement.offset_x);
        options.position.coord[1] += 2.0f * (ty - placement.offset_y);
        if (turned) options.ratio.value = -options.ratio.value;
        placed = frame.make(queue);
        VignetteKernel(queue, inside, transformed, placed, wait, get_library_path()).process();
    }

    const auto pieces = OverscanAssembler(queue, frame, definition, overscan).pieces();
    // Without pieces, the fallback runs from the untouched source.
    if (!pieces) return fallback();

    // The framing pass must not read the image it writes: a frame worked in place reads a copy.
    std::shared_ptr<TextureHolder> input = placed ? placed : picture;
    if (input == destination) input = copy_texture(queue, input, input->get_desc(), false);
    // With a region, the frame goes to a full-size working texture that is cropped back
    // afterwards; otherwise it goes straight to the destination.
    const auto out = region ? full.make(queue) : destination;
    // The framing waits only without a region, where it is the last dispatch; with a region, the
    // final paste takes the wait flag instead.
    OverscanFrameKernel framing(queue, input, out, *pieces, {zoom, {-tx, -ty}, placed != nullptr, turned},
                                wait && !region, "");
    framing.process();
    auto gate_mask = framing.get_mask();

    if (region) {
        // Margins around the region: x 0.25 and width 0.5 leave 0.25 on the right.
        const float right = 1.0f - region->width - region->x;
        const float bottom = 1.0f - region->height - region->y;
        gate_mask = crop(gate_mask, region->x, right, region->y, bottom);
        const auto cropped = crop(out, region->x, right, region->y, bottom);
        // The cropped frame is pasted at the origin, and this last dispatch takes the caller's
        // wait flag.
        ViewportOverlayKernel(queue, cropped, destination, cropped, math::float2{0.0f, 0.0f}, wait, "").process();
    }

    // Only a completed framing reaches here; every fallback returns before a mask is set.
    set_overscan_mask(gate_mask);
    for (const auto& listener : get_overscan_listeners()) listener();
}

// Tests only vignette_options.enabled, while process also needs include to place the vignette
// inside the gate.
void OverscanKernel::fallback() {
    const auto source = get_source();
    const auto destination = get_destination();
    const State& state = impl_->state;
    if (state.vignette_options.enabled) {
        const void* queue = get_command_queue();
        // In place, the vignette reads a copy: no dispatch reads the image it writes.
        const auto input =
            source != destination ? source : copy_texture(queue, source, source->get_desc(), false);
        VignetteKernel vignette(queue, state, input, destination, get_wait_completed(), get_library_path());
        vignette.set_region(get_region());
        vignette.process();
    } else if (source != destination) {
        PassKernel::process();
    }
}

} // namespace korvell
