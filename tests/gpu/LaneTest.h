#pragma once

// Lane-wise kernels (gpu/kernels/lanes.h) against their one-lane form: the same kernel class run
// once with image storage (one texel per work item) and once with buffer storage (sixteen texels
// per work item), on a frame of any size.

#include "gpu/runtime/Kernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace korvell::test {

/// What a lane-wise kernel wrote in each storage: every channel of every texel, row by row.
struct lane_results {
    std::vector<float> one_lane;
    std::vector<float> lanes;

    /// The largest difference of a channel between the two; infinity where only one is a number.
    float max_difference() const {
        float largest = 0.0f;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            const float a = one_lane[i], b = lanes[i];
            if (std::isnan(a) && std::isnan(b)) continue;
            largest = std::max(largest, std::isnan(a) || std::isnan(b) ? INFINITY : std::fabs(a - b));
        }
        return largest;
    }
};

/// Runs the kernel that `make(queue, source, destination)` returns over a width x height frame of
/// `pixels` in each storage;
/// every destination texel starts as `sentinel`, and a texel left so fails the test.
template <typename Make>
lane_results run_in_both_storages(const void* queue, int width, int height, const std::vector<float>& pixels,
                                  Make make, float sentinel = -123.25f) {
    lane_results results;
    for (const TextureStorage storage : {TextureStorage::image, TextureStorage::buffer}) {
        set_texture_storage_override(storage);
        const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
        const auto source = upload(queue, w, h, pixels);
        const auto destination = upload(queue, w, h, std::vector<float>(w * h * 4, sentinel));
        const std::shared_ptr<Kernel> kernel = make(queue, source, destination);
        kernel->process();
        auto out = download(destination);
        set_texture_storage_override(std::nullopt);
        for (const float v : out) EXPECT_NE(v, sentinel) << "a texel was not written";
        (storage == TextureStorage::image ? results.one_lane : results.lanes) = std::move(out);
    }
    return results;
}

} // namespace korvell::test
