#pragma once

// Runs of a chain in its three ways, for the in-place checks of the chain tests.

#include "framework/processor/Filter.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace korvell::test {

/// Runs a chain that `make()` builds over a width x height frame of `pixels` three ways: into a
/// separate texture, in place into another texture, and in place on the source texture itself.
/// Each result must be finite and within `tolerance` of `want`.
template <typename MakeChain>
void expect_every_way_gives(const void* queue, MakeChain make, std::size_t width, std::size_t height,
                            const std::vector<float>& pixels, const std::vector<float>& want, float tolerance) {
    struct way {
        const char* name;
        bool in_place, one_texture;
    };
    for (const way& w : {way{"separate textures", false, false}, way{"in place", true, false},
                         way{"in place on the source itself", true, true}}) {
        SCOPED_TRACE(w.name);
        const std::shared_ptr<Filter> chain = make();
        const auto input = upload(queue, width, height, pixels);
        const auto output =
            w.one_texture ? input : filled_texture(queue, static_cast<int>(width), static_cast<int>(height), -7.0f);
        chain->process_textures(input, output, w.in_place);
        const auto got = download(output);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_TRUE(std::isfinite(got[i])) << "at " << i;
            ASSERT_NEAR(got[i], want[i], tolerance) << "at " << i;
        }
    }
}

} // namespace korvell::test
