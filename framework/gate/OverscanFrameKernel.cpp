#include "framework/gate/OverscanFrameKernel.h"

#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace korvell {

namespace {

/// The frame pixels of one work item: OVERSCAN_FRAME_BLOCK_WIDTH and _HEIGHT of the kernel source
/// (framework/shaders/shared/OverscanFrame.h).
constexpr std::uint64_t block_width = 16, block_height = 8;

/// The part of a gate layer that lies over the frame and where its top-left corner lies.
struct gate_placement {
    CommandEncoder::int4v window;
    CommandEncoder::int2v offset;
};

/// Gate layers larger than the frame are cut down about their centre, by margins of whole pixels
/// (the fractions of the layer's size floored, as TextureHolder::Crop takes them); the part left
/// is centred over the frame (a larger one at a negative offset, truncated toward zero).
gate_placement place_gate(std::uint64_t frame_width, std::uint64_t frame_height, std::uint64_t gate_width,
                          std::uint64_t gate_height) {
    const float ws = static_cast<float>(frame_width), hs = static_cast<float>(frame_height);
    const float wg = static_cast<float>(gate_width), hg = static_cast<float>(gate_height);
    const float b = (hg - hs) / hg * 0.5f;
    float side = 0.0f, top = 0.0f;
    if (wg > ws) {
        side = (wg - ws) / wg * 0.5f;
        top = hs < hg ? b : 0.0f;
    } else if (hg > hs) {
        top = b;
    }
    // A margin that rounding leaves a hair below zero is none.
    const auto left = static_cast<std::int32_t>(std::floor(wg * std::max(0.0f, side)));
    const auto up = static_cast<std::int32_t>(std::floor(hg * std::max(0.0f, top)));
    const std::int32_t width = static_cast<std::int32_t>(gate_width) - 2 * left;
    const std::int32_t height = static_cast<std::int32_t>(gate_height) - 2 * up;
    if (width <= 0 || height <= 0) throw std::runtime_error("OverscanFrameKernel: the gate layer has no pixels");
    const float x = (ws - static_cast<float>(width)) * 0.5f, y = (hs - static_cast<float>(height)) * 0.5f;
    return {{left, up, width, height}, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}};
}

} // namespace

OverscanFrameKernel::OverscanFrameKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         const OverscanAssembler::GatePieces& pieces, Options options,
                                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_overscan_frame", source, destination, wait_until_completed, library_path),
      pieces_(pieces), options_(options) {}

OverscanFrameKernel::~OverscanFrameKernel() = default;

void OverscanFrameKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error(get_name() + ": process needs a source and a destination");
    if (source == destination) throw std::runtime_error(get_name() + ": the source must not be the destination");
    if (!pieces_.gate_left || !pieces_.gate_right || !pieces_.gate_top || !pieces_.gate_bottom ||
        !pieces_.perforation_left || !pieces_.perforation_right)
        throw std::runtime_error(get_name() + ": process needs the four gate pieces and both perforation strips");
    std::uint64_t width = destination->get_width(), height = destination->get_height();
    if (options_.turned) std::swap(width, height);
    const gate_placement gate = place_gate(width, height, pieces_.desc.width, pieces_.desc.height);
    // A new mask every run: the last one may still be held by the kernels it was handed to.
    TextureDesc desc = destination->get_desc();
    desc.mem_flags = TextureDesc::MemFlags::read_write;
    mask_ = desc.make(get_command_queue());
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(source, 0);
        encoder.set(destination, 1);
        encoder.set(mask_, 2);
        encoder.set(pieces_.gate_left, 3);
        encoder.set(pieces_.gate_right, 4);
        encoder.set(pieces_.gate_top, 5);
        encoder.set(pieces_.gate_bottom, 6);
        encoder.set(pieces_.perforation_left, 7);
        encoder.set(pieces_.perforation_right, 8);
        encoder.set(&pieces_.params, sizeof(pieces_.params), 9);
        encoder.set(CommandEncoder::int2v{static_cast<std::int32_t>(pieces_.desc.width),
                                          static_cast<std::int32_t>(pieces_.desc.height)},
                    10);
        encoder.set(gate.window, 11);
        encoder.set(gate.offset, 12);
        encoder.set(options_.zoom, 13);
        encoder.set(options_.shift, 14);
        encoder.set(static_cast<std::uint32_t>(options_.placed ? 1 : 0), 15);
        encoder.set(static_cast<std::uint32_t>(options_.turned ? 1 : 0), 16);
        // A work item covers a block of frame pixels.
        return CommandEncoder::Size{(width + block_width - 1) / block_width,
                                    (height + block_height - 1) / block_height, 1};
    });
}

const std::shared_ptr<TextureHolder>& OverscanFrameKernel::get_mask() const { return mask_; }

} // namespace korvell
