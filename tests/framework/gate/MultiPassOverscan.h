#pragma once

// The overscan of a frame as separate passes made it before it was framed in one pass
// (OverscanFrameKernel): the expectation of the tests that the one pass changes nothing but float
// rounding.

#include "framework/gate/OverscanAssembleKernel.h"
#include "framework/gate/OverscanAssembler.h"
#include "framework/gate/OverscanFrameKernel.h"
#include "framework/gate/OverscanOverlayKernel.h"
#include "framework/gate/TransformKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace korvell::test {

/// The picture and the mask of a frame.
struct framed {
    std::vector<float> picture, mask;
};

/// How far a picture of random texels (a slope of up to 1 per pixel) may move when the sampling
/// position of a frame `size` pixels across moves by a few units in the last place: float rounding
/// of the position, which the passes and the one pass round in different steps.
inline float rounding_tolerance(std::size_t size) { return 4.0f * 0x1.0p-24f * static_cast<float>(size); }

/// The largest difference of two images of the same size.
inline float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const float d = std::fabs(a[i] - b[i]);
        // A NaN on one side only is the largest difference there is.
        worst = std::max(worst, std::isnan(d) && std::isnan(a[i]) != std::isnan(b[i]) ? 1e30f : d);
    }
    return worst;
}

/// Gate layers larger than the frame cut down about their centre, as the frame was framed before
/// it was done in one pass.
inline std::pair<std::shared_ptr<TextureHolder>, std::shared_ptr<TextureHolder>>
cut_to_frame(std::shared_ptr<TextureHolder> image, std::shared_ptr<TextureHolder> mask, const TextureDesc& frame) {
    const float ws = static_cast<float>(frame.width), hs = static_cast<float>(frame.height);
    const float wg = static_cast<float>(image->get_width()), hg = static_cast<float>(image->get_height());
    const float b = (hg - hs) / hg * 0.5f;
    const auto crop = [](const std::shared_ptr<TextureHolder>& t, float l, float r, float u, float d) {
        return TextureHolder::Crop(t, std::max(0.0f, l), std::max(0.0f, r), std::max(0.0f, u), std::max(0.0f, d));
    };
    if (wg > ws) {
        const float a = (wg - ws) / wg * 0.5f;
        const float top = hs < hg ? b : 0.0f;
        return {crop(image, a, a, top, top), crop(mask, a, a, top, top)};
    }
    if (hg > hs) return {crop(image, 0.0f, 0.0f, b, b), crop(mask, 0.0f, 0.0f, b, b)};
    return {image, mask};
}

/// The frame as the separate passes made it: the picture placed into a frame texture (unless it
/// comes placed), the gate and its mask composed into textures of the gate's size and cut to the
/// frame, both laid over the frame by the overlay kernel, and for horizontal film both turned
/// back upright.
inline framed multi_pass(const void* queue, const std::shared_ptr<TextureHolder>& picture,
                  const OverscanAssembler::GatePieces& pieces, const OverscanFrameKernel::Options& options,
                  const TextureDesc& destination) {
    TextureDesc frame = destination;
    if (options.turned) std::swap(frame.width, frame.height);
    std::shared_ptr<TextureHolder> scratch = picture;
    if (!options.placed) {
        const auto upright =
            options.turned ? TextureHolder::Rotate90(picture, rotate_counter_clockwise) : picture;
        scratch = frame.make(queue);
        TransformKernel(queue, {options.shift[0], options.shift[1], 0.0f, options.zoom, options.zoom}, upright,
                        scratch, false, "")
            .process();
    }
    const auto gate = pieces.desc.make(queue);
    OverscanAssembleKernel assemble(queue, gate, gate, pieces.gate_left, pieces.gate_right, pieces.gate_top,
                                    pieces.gate_bottom, pieces.perforation_left, pieces.perforation_right,
                                    pieces.params, false, "");
    assemble.process();
    const auto [image, mask] = cut_to_frame(gate, assemble.get_damage_mask(), frame);

    auto out = frame.make(queue);
    auto gate_mask = frame.make(queue);
    OverscanOverlayKernel overlay(queue, scratch, out, image, {1.0f, false, false}, false, "");
    overlay.process();
    overlay.set_overlay(mask);
    overlay.process_textures(mask, gate_mask);
    if (options.turned) {
        out = TextureHolder::Rotate90(out, rotate_clockwise);
        gate_mask = TextureHolder::Rotate90(gate_mask, rotate_clockwise);
    }
    return {download(out), download(gate_mask)};
}

} // namespace korvell::test
