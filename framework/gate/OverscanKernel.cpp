#include "framework/gate/OverscanKernel.h"

#include "core/StringHash.h"
#include "framework/gate/GateGeometry.h"
#include "framework/gate/GateRepository.h"
#include "framework/gate/OverscanAssembler.h"
#include "framework/gate/OverscanOverlayKernel.h"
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

namespace korvell {

namespace {

struct region_box {
    float x, y, width, height;
};

/// The region handle when it places the source inside the frame.
std::optional<region_box> usable_region(const std::shared_ptr<const Kernel::Region>& region) {
    if (!region) return std::nullopt;
    const region_box box{(*region)[0], (*region)[1], (*region)[2], (*region)[3]};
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
    if (!state.overscan.enabled) return fallback();
    const states::Overscan overscan = state.overscan;
    const auto definition = gate_repo_instance().get(string_hash(overscan.id));
    if (!definition) return fallback();

    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();

    // A region: the source pasted into a frame of the full size, red around it.
    TextureDesc full = source->get_desc();
    const auto region = usable_region(get_region());
    std::shared_ptr<TextureHolder> picture = source;
    if (region) {
        const float frame_width = static_cast<float>(full.width) / region->width;
        const float frame_height = static_cast<float>(full.height) / region->height;
        full.width = whole_pixels(frame_width);
        full.height = whole_pixels(frame_height);
        const auto canvas = full.make(queue);
        const math::float2 offset{frame_width * region->x, frame_height * region->y};
        ViewportOverlayKernel(queue, source, canvas, source, offset, false, "").process();
        picture = canvas;
    }

    // Horizontal film is worked on turned by a quarter.
    const bool turned = overscan.film_orientation == 1;
    if (turned) picture = TextureHolder::Rotate90(picture, rotate_counter_clockwise, picture->get_pixel_format());
    const TextureDesc frame = picture->get_desc();
    const auto scratch = frame.make(queue);

    const overscan_placement placement = place_in_gate(*definition, overscan, frame);
    const float zoom = placement.zoom;
    const float tx = placement.shift_x, ty = placement.shift_y;

    const bool vignette = state.vignette_options.include && state.vignette_options.enabled;
    // With the vignette the placed picture goes through a texture of its own: no dispatch reads
    // the image it writes.
    const auto placed = vignette ? frame.make(queue) : scratch;
    TransformKernel(queue, {-tx, -ty, 0.0f, zoom, zoom}, picture, placed, false, "").process();
    if (vignette) {
        State inside = state;
        auto& options = inside.vignette_options;
        options.gradient[0].value *= zoom;
        options.position.coord[0] += 2.0f * (tx - placement.offset_x);
        options.position.coord[1] += 2.0f * (ty - placement.offset_y);
        if (turned) options.ratio.value = -options.ratio.value;
        VignetteKernel(queue, inside, placed, scratch, wait, get_library_path()).process();
    }

    const auto layer = OverscanAssembler(scratch, definition, overscan).assemble();
    if (!layer) return fallback();

    // Gate layers larger than the frame are cut down about their centre.
    auto image = layer->image;
    auto mask = layer->mask;
    const float ws = static_cast<float>(frame.width), hs = static_cast<float>(frame.height);
    const float wg = static_cast<float>(image->get_width()), hg = static_cast<float>(image->get_height());
    const float b = (hg - hs) / hg * 0.5f;
    if (wg > ws) {
        const float a = (wg - ws) / wg * 0.5f;
        const float top = hs < hg ? b : 0.0f;
        image = crop(image, a, a, top, top);
        mask = crop(mask, a, a, top, top);
    } else if (hg > hs) {
        image = crop(image, 0.0f, 0.0f, b, b);
        mask = crop(mask, 0.0f, 0.0f, b, b);
    }

    const bool plain = !turned && !region;
    auto out = plain ? destination : frame.make(queue);
    OverscanOverlayKernel overlay(queue, scratch, out, image, {1.0f, false, false}, false, "");
    overlay.process();
    // The mask layer is opaque, so the pass depends only on it: it is its own source, which
    // keeps the picture's non-finite values out of the mask. The last dispatch of a frame waits
    // when the kernel does.
    auto gate_mask = out->get_desc().make(queue);
    overlay.set_overlay(mask);
    overlay.set_wait_completed(wait && plain);
    overlay.process_textures(mask, gate_mask);

    if (turned) {
        Function rotate(queue, "kernel_rotate90", false, "");
        const auto turn_back = [&](const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output) {
            rotate.execute_sized_by_block([&](CommandEncoder& encoder) {
                encoder.set(input, 0);
                encoder.set(output, 1);
                encoder.set(std::int32_t{rotate_clockwise}, 2);
                return CommandEncoder::Size{full.width, full.height, full.depth};
            });
        };
        const auto turned_back = region ? full.make(queue) : destination;
        turn_back(out, turned_back);
        out = turned_back;
        const auto mask_back = full.make(queue);
        rotate.set_wait_completed(wait && !region);
        turn_back(gate_mask, mask_back);
        gate_mask = mask_back;
    }

    if (region) {
        const float right = 1.0f - region->width - region->x;
        const float bottom = 1.0f - region->height - region->y;
        gate_mask = crop(gate_mask, region->x, right, region->y, bottom);
        const auto cropped = crop(out, region->x, right, region->y, bottom);
        ViewportOverlayKernel(queue, cropped, destination, cropped, math::float2{0.0f, 0.0f}, wait, "").process();
    }

    set_overscan_mask(gate_mask);
    for (const auto& listener : get_overscan_listeners()) listener();
}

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
