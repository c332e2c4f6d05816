// Before/after pictures of the chromatic-aberration reduction, halation, bloom and both together
// on a high-contrast test frame, under build/pictures/ (not checked in).
#include "core/State.h"
#include "framework/look/CAReductionKernel.h"
#include "framework/look/FilmBloomKernel.h"
#include "framework/look/HalationBloomMixer.h"
#include "framework/look/HalationKernel.h"
#include "tests/framework/look/LookFrames.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;
using test::HostImage;
using test::upload;

constexpr int width = 1280, height = 720;

/// The part of an image from (left, top), `size` pixels square, enlarged four times.
std::vector<float> detail(const HostImage& image, int left, int top, int size) {
    constexpr int zoom = 4;
    std::vector<float> out(static_cast<std::size_t>(size * zoom) * static_cast<std::size_t>(size * zoom) * 4);
    for (int y = 0; y < size * zoom; ++y)
        for (int x = 0; x < size * zoom; ++x) {
            const test::rgba c = image.at(left + x / zoom, top + y / zoom);
            std::copy(c.begin(), c.end(),
                      &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size * zoom) +
                            static_cast<std::size_t>(x)) *
                           4]);
        }
    return out;
}

class GlowAndFringePictures : public GpuTest {
protected:
    /// Writes before.png and after.png of the whole frame, and before_detail.png and
    /// after_detail.png of a 128-pixel square from (left, top).
    template <typename MakeKernel>
    void picture(const char* effect, const HostImage& before, int left, int top, MakeKernel make_kernel) {
        const auto source = upload(queue(), before);
        const auto destination = test::filled_texture(queue(), before.width, before.height, 0.0f);
        auto kernel = make_kernel();
        kernel->process_textures(source, destination);
        const HostImage after{before.width, before.height, download(destination)};
        test::write_before_after(KORVELL_PICTURES_DIR, effect, before.width, before.height, before.pixels,
                                 after.pixels);
        const std::string folder = std::string(KORVELL_PICTURES_DIR) + "/" + effect;
        EXPECT_TRUE(test::write_picture(folder, "before_detail", 512, 512, detail(before, left, top, 128)));
        EXPECT_TRUE(test::write_picture(folder, "after_detail", 512, 512, detail(after, left, top, 128)));
    }
};

TEST_F(GlowAndFringePictures, ChromaticAberrationReduction) {
    State state;
    state.input.ca_reduction.enabled = true;
    state.input.ca_reduction.amount.value = 100.0f;
    picture("ca_reduction", test::with_lateral_fringes(test::high_contrast_card(width, height)), 840, 150,
            [&] { return std::make_unique<CAReductionKernel>(queue(), state, nullptr, nullptr, false, ""); });
}

TEST_F(GlowAndFringePictures, Halation) {
    State state;
    state.halation_options.enabled = true;
    picture("halation", test::high_contrast_card(width, height), 580, 330,
            [&] { return std::make_unique<HalationKernel>(queue(), state, nullptr, nullptr, false, ""); });
}

TEST_F(GlowAndFringePictures, Bloom) {
    State state;
    state.bloom_options.enabled = true;
    picture("bloom", test::high_contrast_card(width, height), 580, 330,
            [&] { return std::make_unique<FilmBloomKernel>(queue(), state, nullptr, nullptr, false, ""); });
}

TEST_F(GlowAndFringePictures, HalationAndBloom) {
    State state;
    state.halation_options.enabled = true;
    state.bloom_options.enabled = true;
    picture("halation_bloom", test::high_contrast_card(width, height), 580, 330,
            [&] { return std::make_unique<HalationBloomMixer>(queue(), state, nullptr, nullptr, false, ""); });
}

} // namespace
} // namespace korvell
