#pragma once

// Decodes a built-in picture the way the gate cache and the patch caches do (TextureInput into a
// float texture) and reads it back, for the picture tests.

#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureInput.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvell::test {

struct decoded_picture {
    std::size_t width = 0;
    std::size_t height = 0;
    /// RGBA floats, row after row.
    std::vector<float> pixels;

    float at(std::size_t x, std::size_t y, std::size_t channel) const { return pixels[(y * width + x) * 4 + channel]; }
    float alpha(std::size_t x, std::size_t y) const { return at(x, y, 3); }
};

/// Empty (with a test failure) when the picture does not load.
inline decoded_picture decode_picture(void* queue, const std::vector<std::uint8_t>& png) {
    TextureInput input(queue, TextureDesc::PixelFormat::float32);
    const Error error = input.load(png);
    EXPECT_FALSE(error) << error.message();
    if (error || !input.get_texture()) return {};
    decoded_picture picture;
    const TextureDesc desc = input.get_texture()->get_desc();
    picture.width = desc.width;
    picture.height = desc.height;
    picture.pixels = download(input.get_texture());
    return picture;
}

/// 255 in an 8-bit picture, decoded.
inline constexpr float opaque = 255.0f / 256.0f;

} // namespace korvell::test
