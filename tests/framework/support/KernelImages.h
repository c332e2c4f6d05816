#pragma once

// Tiny images for kernel tests: uploads of host images, sentinel-filled destinations, and checks
// of a downloaded RGBA image pixel by pixel against a host model of the kernel.

#include "gpu/runtime/Kernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvell::test {

inline std::shared_ptr<TextureHolder> upload(const void* queue, const HostImage& image) {
    return upload(queue, static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height), image.pixels);
}

/// A width x height texture with every channel `value`: a destination whose old contents must
/// not survive a kernel.
inline std::shared_ptr<TextureHolder> filled_texture(const void* queue, int width, int height, float value) {
    return upload(queue, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                  std::vector<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, value));
}

/// Runs `kernel` from `texture` into itself where the storage allows it. A buffer texture may be
/// read and written in one kernel run: true once it ran. An image may not: the binding refuses
/// the run (unless the kernel has nothing to do on its own texture), the texture is left as it
/// was, both checked here, and the result is false.
inline bool process_in_place(Kernel& kernel, const std::shared_ptr<TextureHolder>& texture) {
    if (texture_storage_of(*texture) == TextureStorage::buffer) {
        kernel.process_textures(texture, texture);
        return true;
    }
    const std::vector<float> before = download(texture);
    try {
        kernel.process_textures(texture, texture);
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("one image cannot be read and written in one kernel run"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(download(texture), before);
    return false;
}

/// Fails when any channel still holds the destination's old `value`.
inline void expect_overwritten(const std::vector<float>& pixels, float value) {
    for (const float v : pixels) ASSERT_NE(v, value) << "a pixel kept the destination's old contents";
}

/// Compares each pixel of a width x height RGBA image with `model(x, y)`, which returns the
/// expected colour or nothing for a pixel it cannot predict (a sampling position on a boundary
/// the host and the device may round to different sides). Reports the first mismatches; returns
/// how many pixels were compared.
template <typename Model>
int expect_pixels(const std::vector<float>& actual, int width, int height, float tolerance, Model model) {
    int compared = 0, failures = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::optional<rgba> expected = model(x, y);
            if (!expected) continue;
            ++compared;
            const float* p = &actual[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            for (std::size_t k = 0; k < 4; ++k) {
                if (std::fabs(p[k] - (*expected)[k]) <= tolerance) continue;
                if (++failures <= 8)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << ": " << p[k] << ", expected "
                                  << (*expected)[k];
                break;
            }
        }
    EXPECT_EQ(failures, 0) << "pixels that differ from the model";
    return compared;
}

/// The colour of pixel (x, y) of a width-wide RGBA image.
inline rgba pixel(const std::vector<float>& image, int width, int x, int y) {
    const float* p = &image[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

} // namespace korvell::test
