/*
 * Tests CameraProfileKernel, which replaces each colour by the camera profile LUT's colour at that
 * coordinate. Profiles are loaded through the shared camera profile cache. state_with builds a
 * camera-input State for a given profile, and lut_of asks the cache for the same profile to build
 * the host LUT reference. The tests cover clamped lookups, copying when no profile loads, swapping
 * profiles with set_state, cache sharing and clearing, resampling a differently sized source, and
 * in-place runs.
 */
#include "framework/look/CameraProfile.h"

#include "core/State.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "platform/profiles/ProfileCache.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/framework/look/ProfileKernelFixture.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvell {
namespace {

using test::download;
using test::rgba;

class CameraProfileKernelTest : public test::GpuTest {
protected:
    // The test profile files; camera(0) is traced as the identity LUT and camera(1) as the
    // inverted one.
    test::profile_files files;

    // Sets a camera input space with id "camera_log". The space is part of the cache request, so
    // states with other ids load separate entries.
    State state_with(const states::CLutFile& profile) const {
        State state;
        state.input.space.type = KRVL_Camera;
        state.input.space.id = "camera_log";
        state.input.camera.profile = profile;
        return state;
    }

    /// The profile's LUT as the cache holds it for the kernel's request.
    test::host_lut lut_of(const State& state) const {
        const auto& file = state.input.camera.profile;
        // Asks the cache with the file's path and cache directory, the profile key and the input
        // space. A null LUT is passed on when the cache returns no profile.
        const auto profile = platform::camera_profile_cache_get(platform::camera_profile_cache_instance(), queue(),
                                                                file.get_file_path(), file.get_cache_dir_path(),
                                                                platform::profile_key(), state.input.space, 2);
        return test::host_lut(profile ? profile->get_clut() : nullptr);
    }

    std::vector<float> run(CameraProfileKernel& kernel, const std::vector<float>& pixels) const {
        // The output is pre-filled with 7.0, so any pixel the kernel leaves unwritten fails the
        // comparison.
        const auto output = test::filled_texture(queue(), 64, 4, 7.0f);
        kernel.process_textures(test::upload(queue(), 64, 4, pixels), output);
        return download(output);
    }
    std::vector<float> run(const State& state, const std::vector<float>& pixels) const {
        CameraProfileKernel kernel(queue(), state, nullptr, nullptr, false, "");
        return run(kernel, pixels);
    }
};

// Both test profiles are 4 entries per axis. The reference reads the host LUT at the pixel's RGB
// and keeps the source alpha.
TEST_F(CameraProfileKernelTest, ReplacesEveryColourByTheLutsColourThere) {
    // HDR and negative components included: the coordinate is clamped to [0, 1].
    const auto pixels = test::profile_ramp(-0.2f, 1.2f);
    for (const std::size_t profile : {0u, 1u}) {
        SCOPED_TRACE(profile == 0 ? "identity LUT" : "inverted LUT");
        const State state = state_with(files.camera(profile));
        const test::host_lut lut = lut_of(state);
        ASSERT_EQ(lut.size, 4);
        const auto out = run(state, pixels);
        test::expect_pixels(out, 64, 4, 2e-5f, [&](int x, int y) -> std::optional<rgba> {
            const rgba in = test::pixel(pixels, 64, x, y);
            const auto c = lut.read({in[0], in[1], in[2]});
            return rgba{c[0], c[1], c[2], in[3]};
        });
    }
}

TEST_F(CameraProfileKernelTest, ComponentsOutsideTheUnitRangeReadLikeItsEdges) {
    // The sampler alone would mirror: 1.3 would read like 0.7 and -0.3 like 0.3 (with 4 entries
    // per axis, 1.1 and -0.1 still fall in the edge entries' outer halves).
    const State state = state_with(files.camera(1));
    // Three pixels: (1.1, -0.1, 0.5), (1.3, -0.3, 0.5) and the in-range edge (1, 0, 0.5). The
    // first two must match the third in every component, which only happens if coordinates are
    // clamped before sampling.
    const std::vector<float> pixels = {1.1f, -0.1f, 0.5f, 1.0f, 1.3f, -0.3f, 0.5f, 1.0f, 1.0f, 0.0f, 0.5f, 1.0f};
    const auto source = test::upload(queue(), 3, 1, pixels);
    const auto output = test::filled_texture(queue(), 3, 1, 7.0f);
    // Built with real textures and run through process(), unlike the fixture's process_textures
    // path.
    CameraProfileKernel(queue(), state, source, output, false, "").process();
    const auto out = download(output);
    for (std::size_t pixel = 0; pixel < 2; ++pixel)
        for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[pixel * 4 + k], out[8 + k]) << pixel << ", " << k;
    // The inverted LUT: 1 reads its darkest entry, 0 its brightest.
    EXPECT_LT(out[8], 0.01f);
    // The third pixel is red 1 and green 0, so under the inverted LUT red falls below 0.01 and
    // green rises above 0.99.
    EXPECT_GT(out[9], 0.99f);
}

TEST_F(CameraProfileKernelTest, WithoutAProfileTheSourceIsCopiedAndTheCacheSaysWhy) {
    // Each case pairs a profile that yields no LUT with the start of the message the cache should
    // give, or null where no error is expected. The kernel's output must be a copy of the source.
    test::expect_copies(
        {
            {"no file named", states::CLutFile{}, nullptr},
            {"missing file", files.camera(std::string("/LUTs/camera/missing.clut")), "Camera Profile Cache error: file"},
            {"truncated file", files.camera(files.set.broken_cameras[0]), "Camera Profile Cache error: "},
            {"wrong key", files.camera(files.set.broken_cameras[1]), "Camera Profile Cache error: "},
            {"not an XMP packet", files.camera(files.set.broken_cameras[3]), "Camera Profile Cache error: "},
        },
        "Camera Profile Cache", [&](const states::CLutFile& profile, const std::vector<float>& pixels) {
            return run(state_with(profile), pixels);
        });
}

// set_state swaps the profile on a live kernel. Its output must then equal a fresh kernel built
// with the inverted state, and an empty CLutFile must return the pixels exactly.
TEST_F(CameraProfileKernelTest, SetStateReplacesTheProfileAlsoByNone) {
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    const State inverted = state_with(files.camera(1));
    CameraProfileKernel kernel(queue(), state_with(files.camera(0)), nullptr, nullptr, false, "");
    const auto identity_out = run(kernel, pixels);
    kernel.set_state(inverted);
    const auto inverted_out = run(kernel, pixels);
    EXPECT_NE(inverted_out, identity_out);
    EXPECT_EQ(inverted_out, run(inverted, pixels));
    kernel.set_state(state_with({}));
    EXPECT_EQ(run(kernel, pixels), pixels);
}

// Two kernels with the same state add a single cache entry, and a different space id adds a
// second. After the caches are cleared, set_state loads the profile again.
TEST_F(CameraProfileKernelTest, KernelsShareOneLoadedProfileUntilTheCacheIsCleared) {
    auto& cache = platform::camera_profile_cache_instance();
    const std::size_t before = cache.size();
    const State state = state_with(files.camera(0));
    CameraProfileKernel first(queue(), state, nullptr, nullptr, false, "");
    CameraProfileKernel second(queue(), state, nullptr, nullptr, false, "");
    EXPECT_EQ(cache.size(), before + 1);

    State other_space = state;
    other_space.input.space.id = "another_camera_log";
    CameraProfileKernel third(queue(), other_space, nullptr, nullptr, false, "");
    EXPECT_EQ(cache.size(), before + 2) << "the input colour space is part of the request";

    platform::clear_profile_caches();
    EXPECT_EQ(cache.size(), 0u);
    first.set_state(state);
    EXPECT_EQ(cache.size(), 1u) << "loaded again";
    // The kernel that still holds the old profile keeps working.
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    // second was never reset, so it still uses the profile it held before the clear, and its
    // output must match first's reloaded one.
    EXPECT_EQ(run(second, pixels), run(first, pixels));
}

// The source is 64x4 and the output 32x2. The reference is PassKernel's resampling into 32x2, with
// the LUT then applied to each resampled pixel.
TEST_F(CameraProfileKernelTest, ASourceOfAnotherSizeIsResampledFirst) {
    const State state = state_with(files.camera(1));
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    const auto source = test::upload(queue(), 64, 4, pixels);
    const auto resized = test::filled_texture(queue(), 32, 2, 7.0f);
    const auto output = test::filled_texture(queue(), 32, 2, 7.0f);
    PassKernel(queue(), source, resized, false, "").process();
    CameraProfileKernel(queue(), state, source, output, false, "").process();
    const auto expected = download(resized);
    const test::host_lut lut = lut_of(state);
    test::expect_pixels(download(output), 32, 2, 2e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba in = test::pixel(expected, 32, x, y);
        const auto c = lut.read({in[0], in[1], in[2]});
        return rgba{c[0], c[1], c[2], in[3]};
    });
}

/// Every pixel reads only itself: in place on one buffer texture the kernel gives what it gives
/// into another texture (the film processor runs it so); images are never run in place.
TEST_F(CameraProfileKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const auto pixels = test::profile_ramp(-0.2f, 1.2f);
    const State state = state_with(files.camera(1));
    const auto want = run(state, pixels);
    // The inverted LUT must change the ramp, or an in-place run that does nothing would still
    // pass.
    ASSERT_NE(want, pixels);
    CameraProfileKernel kernel(queue(), state, nullptr, nullptr, false, "");
    const auto one = test::upload(queue(), 64, 4, pixels);
    if (test::process_in_place(kernel, one)) {
        EXPECT_EQ(download(one), want);
    }
}

} // namespace
} // namespace korvell
