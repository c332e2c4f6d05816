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

namespace korvell {
namespace {

using test::download;
using test::GpuTest;
using test::HostImage;
using test::upload;

constexpr int width = 1280, height = 720;

class LookPictures : public GpuTest {
protected:
    template <typename MakeKernel>
    void picture(const char* effect, const HostImage& before, MakeKernel make_kernel) {
        const auto source = upload(queue(), before);
        const auto destination = test::filled_texture(queue(), before.width, before.height, 0.0f);
        auto kernel = make_kernel();
        kernel->process_textures(source, destination);
        test::write_before_after(KORVELL_PICTURES_DIR, effect, before.width, before.height, before.pixels,
                                 download(destination));
    }
};

TEST_F(LookPictures, ChromaticAberrationReduction) {
    State state;
    state.input.ca_reduction.enabled = true;
    state.input.ca_reduction.amount.value = 100.0f;
    picture("ca_reduction", test::with_lateral_fringes(test::high_contrast_card(width, height)), [&] {
        return std::make_unique<CAReductionKernel>(queue(), state, nullptr, nullptr, false, "");
    });
}

TEST_F(LookPictures, Halation) {
    State state;
    state.halation_options.enabled = true;
    picture("halation", test::high_contrast_card(width, height),
            [&] { return std::make_unique<HalationKernel>(queue(), state, nullptr, nullptr, false, ""); });
}

TEST_F(LookPictures, Bloom) {
    State state;
    state.bloom_options.enabled = true;
    picture("bloom", test::high_contrast_card(width, height),
            [&] { return std::make_unique<FilmBloomKernel>(queue(), state, nullptr, nullptr, false, ""); });
}

TEST_F(LookPictures, HalationAndBloom) {
    State state;
    state.halation_options.enabled = true;
    state.bloom_options.enabled = true;
    picture("halation_bloom", test::high_contrast_card(width, height),
            [&] { return std::make_unique<HalationBloomMixer>(queue(), state, nullptr, nullptr, false, ""); });
}

} // namespace
} // namespace korvell
