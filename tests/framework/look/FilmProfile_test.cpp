/*
 * Checks the film profile kernels against `film_model`, a host model built from the profile's
 * three cached CLUTs (under, normal and over). The model applies optional pre-compression, weights
 * the side LUT by iso_index, applies the paper curve, mixes by opacity, clamps when paper
 * compensation is on, and applies the compression curve last. `record`/`film_state` turn
 * `film_settings` into a State, `model_of` loads the same LUTs the kernel would use, and `run`
 * processes a 64 x 4 frame into a texture prefilled with 7. Further tests cover profiles that fail
 * to load, `set_state`, the print-medium variant, the deep-transform kernel and in-place runs.
 */
#include "framework/look/FilmProfile.h"

#include "core/State.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/TextureHolder.h"
#include "platform/profiles/ProfileCache.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/framework/look/ProfileKernelFixture.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

namespace korvell {
namespace {

using test::download;
using test::rgba;
using rgb = std::array<float, 3>;

/// What a film record asks of the kernel.
struct film_settings {
    // Field order matters, because the cases brace-initialise positionally: {1.0f, -0.5f} sets
    // opacity and iso_index.
    float opacity = 1.0f;
    float iso_index = 0.0f;
    bool compression = false;
    float compression_impact = 1.0f;
    bool paper = false;
};

rgb paper_curve(const rgb& r) {
    rgb out{};
    // This cubic is written in Horner form. It maps 0 to -0.0004737 and 1 to 0.9895263.
    for (std::size_t k = 0; k < 3; ++k) out[k] = ((1.004f * r[k] - 1.52f) * r[k] + 1.506f) * r[k] - 0.0004737f;
    return out;
}

rgb compression_curve(const rgb& c) {
    rgb out{};
    // Worked values of this cubic: 0.1 gives 0.0584, 1 gives 0.9984, and -0.5 gives 0.0416. The
    // last is positive, so the curve folds inputs below zero upward.
    for (std::size_t k = 0; k < 3; ++k) out[k] = ((-0.4416f * c[k] + 0.9426f) * c[k] + 0.4978f) * c[k] - 0.0003523f;
    return out;
}

// Linear mix: t = 0 gives a, t = 1 gives b, and values in between interpolate per channel.
rgb mixed(const rgb& a, const rgb& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

/// The film profile kernel's steps on the host.
struct film_model {
    // Host copies of CLUTs 0, 1 and 2 of the cached profile, in that order.
    test::host_lut under, normal, over;

    rgb operator()(const rgb& c0, const film_settings& s) const {
        // Pre-compression pulls x toward 0.9c + 0.1 by the impact; only the LUT lookup sees x.
        const rgb x = s.compression ? mixed(c0, {0.9f * c0[0] + 0.1f, 0.9f * c0[1] + 0.1f, 0.9f * c0[2] + 0.1f},
                                            s.compression_impact)
                                    : c0;
        // The side weight depends on the magnitude of iso: -0.5 gives 1 - e^-0.5 = 0.3935 and -1
        // gives 0.8647. Zero gives 0, so only the normal LUT counts.
        const float w = 1.0f - std::exp(-2.0f * s.iso_index * s.iso_index);
        rgb r = mixed(normal.read(x), (s.iso_index <= 0.0f ? under : over).read(x), w);
        if (s.paper) r = paper_curve(r);
        // The opacity mix starts from the original c0, not from the pre-compressed x.
        rgb c = mixed(c0, r, s.opacity);
        if (s.paper)
            for (float& v : c) v = std::clamp(v, 0.0f, 1.0f);
        if (s.compression) c = mixed(c, compression_curve(c), s.compression_impact);
        return c;
    }
};

class FilmProfileKernelTest : public test::GpuTest {
protected:
    test::profile_files files;

    // Opacity and compression impact are stored as percentages, hence the factor of 100.
    static states::FilmProfile record(const states::CLutFile& profile, const film_settings& s) {
        states::FilmProfile film;
        film.profile = profile;
        film.aux_range.value = 100.0f * s.opacity;
        film.iso_index = s.iso_index;
        film.compression_enabled = s.compression;
        film.compression_impact.value = 100.0f * s.compression_impact;
        film.compensate_paper = s.paper;
        return film;
    }
    static State film_state(const states::CLutFile& profile, const film_settings& s) {
        State state;
        state.film = record(profile, s);
        return state;
    }

    // Fetches the profile through the same process-wide cache the kernel uses, so the host model
    // reads identical LUT data.
    film_model model_of(const states::CLutFile& file) const {
        const auto profile =
            platform::film_profile_cache_get(platform::film_profile_cache_instance(), queue(), file.get_file_path(),
                                             file.get_cache_dir_path(), platform::profile_key(), SpaceDescriptor{}, 2);
        const auto lut = [&](int i) { return test::host_lut(profile ? profile->get_clut(i) : nullptr); };
        return {lut(0), lut(1), lut(2)};
    }

    std::vector<float> run(Kernel& kernel, const std::vector<float>& pixels) const {
        // Prefilling with 7 means any pixel the kernel never writes stands out.
        const auto output = test::filled_texture(queue(), 64, 4, 7.0f);
        kernel.process_textures(test::upload(queue(), 64, 4, pixels), output);
        return download(output);
    }

    /// A film profile whose under LUT is the inverted one and whose normal and over LUTs are
    /// identities, so the side that iso_index picks shows.
    states::CLutFile under_inverted_film() const {
        // Writes a size-2 profile whose CLUT 0 is inverted and whose CLUTs 1 and 2 are identities.
        const std::string local_path = "/LUTs/film/under_inverted.mlut";
        const auto identity = test::identity_lut_png(2);
        test::write_mlut_file(files.root + local_path, {{"nsid", "under_inverted"}},
                              {test::inverted_lut_png(2), identity, identity}, platform::profile_key());
        return files.film(local_path);
    }
};

TEST_F(FilmProfileKernelTest, MatchesTheHostModel) {
    struct film_case {
        const char* name;
        film_settings settings;
    };
    const film_case cases[] = {
        {"iso 0 reads the normal LUT only", {}},
        {"below 0 mixes in the under LUT", {1.0f, -0.5f}},
        {"above 0 mixes in the over LUT", {1.0f, 1.0f}},
        {"half opacity", {0.5f, 0.3f}},
        {"compression at full impact", {1.0f, 0.0f, true, 1.0f}},
        {"compression at 40 percent", {1.0f, -0.2f, true, 0.4f}},
        {"paper compensation", {1.0f, 0.0f, false, 1.0f, true}},
        {"paper compensation and compression", {0.8f, 0.6f, true, 0.7f, true}},
    };
    const auto pixels = test::profile_ramp(-0.2f, 1.2f);
    const film_model model = model_of(files.film(0));
    // Confirms that the profile loaded with 4-node LUTs, so the model is not empty.
    ASSERT_EQ(model.normal.size, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilmProfileKernel kernel(queue(), film_state(files.film(0), c.settings), nullptr, nullptr, false, "");
        const auto out = run(kernel, pixels);
        test::expect_pixels(out, 64, 4, 1e-4f, [&](int x, int y) -> std::optional<rgba> {
            const rgba in = test::pixel(pixels, 64, x, y);
            const rgb v = model({in[0], in[1], in[2]}, c.settings);
            return rgba{v[0], v[1], v[2], in[3]};
        });
    }
}

TEST_F(FilmProfileKernelTest, TheSideLutsWeightDependsOnTheMagnitudeOfIsoAndItsSignPicksTheLut) {
    const states::CLutFile file = under_inverted_film();
    // One grey pixel: the identity gives about g, the inverted LUT about 1 - g.
    const float g = 0.3f;
    // A grey frame puts g = 0.3 in every channel, including alpha.
    const std::vector<float> pixels(64 * 4 * 4, g);
    const film_model model = model_of(file);
    const float identity = model.normal.read({g, g, g})[0], inverted = model.under.read({g, g, g})[0];
    // The identity and inverted readings must be well apart, so that the ratio below is not
    // dominated by rounding.
    ASSERT_GT(inverted - identity, 0.3f);
    struct weight_case {
        float iso_index;
        float under_weight;
    };
    // 1 - exp(-2 iso^2) below 0; above 0 the over LUT (an identity here) takes that weight.
    for (const auto& c : {weight_case{-0.5f, 0.3935f}, weight_case{-1.0f, 0.8647f}, weight_case{0.0f, 0.0f},
                          weight_case{0.5f, 0.0f}, weight_case{1.0f, 0.0f}}) {
        SCOPED_TRACE(c.iso_index);
        FilmProfileKernel kernel(queue(), film_state(file, {1.0f, c.iso_index}), nullptr, nullptr, false, "");
        const float red = run(kernel, pixels)[0];
        // Normalising the red output gives the weight the kernel gave the under LUT. For positive
        // iso the over LUT is an identity, so that weight reads as 0.
        EXPECT_NEAR((red - identity) / (inverted - identity), c.under_weight, 2e-4f);
    }
}

TEST_F(FilmProfileKernelTest, CompressionCurveAtKnownValuesAndBelowZero) {
    // Opacity 0 keeps the input, so the compression curve alone shows.
    const std::vector<float> points = {0.0f, 0.1f, 1.0f, -0.5f};
    const std::vector<float> expected = {-0.0003523f, 0.0584f, 0.9984f, 0.0416f};
    std::vector<float> pixels;
    for (int i = 0; i < 64 * 4; ++i) {
        // The four points repeat every four pixels, and only the first four pixels are checked.
        const float v = points[static_cast<std::size_t>(i) % points.size()];
        pixels.insert(pixels.end(), {v, v, v, 1.0f});
    }
    // With opacity 0 and paper off, the output is compression_curve(input) at full impact: 0.1
    // becomes 0.0584.
    FilmProfileKernel kernel(queue(), film_state(files.film(0), {0.0f, 0.0f, true, 1.0f}), nullptr, nullptr, false, "");
    const auto out = run(kernel, pixels);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(points[i]);
        EXPECT_NEAR(out[i * 4], expected[i], 1e-4f);
        EXPECT_NEAR(out[i * 4], compression_curve({points[i], points[i], points[i]})[0], 1e-6f);
    }
}

TEST_F(FilmProfileKernelTest, WithoutAllThreeLutsTheSourceIsCopiedAndTheCacheSaysWhy) {
    // Each case must copy the source unchanged. The third field is the error prefix the cache
    // should report, or nullptr where no message is expected.
    test::expect_copies(
        {
            {"no file named", states::CLutFile{}, nullptr},
            {"missing file", files.film(std::string("/LUTs/film/missing.mlut")), "Film Profile Cache error: file"},
            {"truncated file", files.film(files.set.broken_films[0]), "Film Profile Cache error: "},
            {"wrong key", files.film(files.set.broken_films[1]), "Film Profile Cache error: "},
            {"no LUT payload", files.film(files.set.broken_films[2]), "Film Profile Cache error: "},
            {"one LUT only", files.film(1), nullptr},
        },
        "Film Profile Cache error", [&](const states::CLutFile& profile, const std::vector<float>& pixels) {
            // Every stage is switched on, so any lookup that slipped through would change the
            // output.
            FilmProfileKernel kernel(queue(), film_state(profile, {1.0f, -0.4f, true, 1.0f, true}), nullptr, nullptr,
                                     false, "");
            return run(kernel, pixels);
        });
}

// After `set_state` the kernel must behave like one freshly built with the new state. An unnamed
// profile then makes it copy exactly.
TEST_F(FilmProfileKernelTest, SetStateReplacesSettingsAndProfile) {
    const auto pixels = test::profile_ramp(0.0f, 1.0f);
    FilmProfileKernel kernel(queue(), film_state(files.film(0), {}), nullptr, nullptr, false, "");
    const film_settings later{0.7f, -0.6f, true, 0.5f};
    kernel.set_state(film_state(files.film(0), later));
    FilmProfileKernel fresh(queue(), film_state(files.film(0), later), nullptr, nullptr, false, "");
    EXPECT_EQ(run(kernel, pixels), run(fresh, pixels));
    kernel.set_state(film_state(states::CLutFile{}, later));
    EXPECT_EQ(run(kernel, pixels), pixels);
}

// The print profile reads state.print_options.print_media and ignores state.film. It also skips
// compression even when asked, so the model is run with compression off.
TEST_F(FilmProfileKernelTest, ThePrintProfileNeverCompressesAndReadsThePrintMedium) {
    const auto pixels = test::profile_ramp(-0.2f, 1.2f);
    const film_settings asked{0.9f, 0.4f, true, 1.0f};
    film_settings applied = asked;
    applied.compression = false;
    State state;
    state.film = record(states::CLutFile{}, {}); // the film record must not matter
    state.print_options.print_media = record(files.film(0), asked);
    FilmPrintProfileKernel kernel(queue(), state, nullptr, nullptr, false, "");
    const film_model model = model_of(files.film(0));
    const auto check = [&](const std::vector<float>& out) {
        test::expect_pixels(out, 64, 4, 1e-4f, [&](int x, int y) -> std::optional<rgba> {
            const rgba in = test::pixel(pixels, 64, x, y);
            const rgb v = model({in[0], in[1], in[2]}, applied);
            return rgba{v[0], v[1], v[2], in[3]};
        });
    };
    check(run(kernel, pixels));
    // Re-applying the same state must leave the result unchanged.
    kernel.set_state(state);
    check(run(kernel, pixels));
}

// Runs the deep-transform kernel directly on the normal CLUT. The expected result is the lookup
// clamped to [0, 1], then mixed with the raw input by the impact.
TEST_F(FilmProfileKernelTest, DeepTransformMixesTheClampedLookupWithTheInput) {
    const film_model model = model_of(files.film(0));
    const auto profile = platform::film_profile_cache_get(platform::film_profile_cache_instance(), queue(),
                                                          files.film(0).get_file_path(),
                                                          files.film(0).get_cache_dir_path(), platform::profile_key(),
                                                          SpaceDescriptor{}, 2);
    ASSERT_TRUE(profile && profile->get_clut(1));
    const auto pixels = test::profile_ramp(-0.2f, 1.2f);
    const auto output = test::filled_texture(queue(), 64, 4, 7.0f);
    const float impact = 0.6f;
    Kernel kernel(queue(), "kernel_color_deep_transform", test::upload(queue(), 64, 4, pixels), output, false, "");
    // Binds the CLUT texture to slot 2 and the impact to slot 3, and returns a default Size.
    kernel.encode_handler = [&](CommandEncoder& encoder) {
        encoder.set(profile->get_clut(1)->get_texture(), 2);
        encoder.set(impact, 3);
        return CommandEncoder::Size{};
    };
    kernel.process();
    test::expect_pixels(download(output), 64, 4, 2e-5f, [&](int x, int y) -> std::optional<rgba> {
        const rgba in = test::pixel(pixels, 64, x, y);
        rgb v = model.normal.read({in[0], in[1], in[2]});
        for (float& c : v) c = std::clamp(c, 0.0f, 1.0f);
        const rgb out = mixed({in[0], in[1], in[2]}, v, impact);
        return rgba{out[0], out[1], out[2], in[3]};
    });
}

/// Every pixel reads only itself: in place on one buffer texture the film and the print profile
/// give what they give into another texture (the film processor runs them so); images are never
/// run in place.
TEST_F(FilmProfileKernelTest, InPlaceGivesWhatASeparateDestinationGets) {
    const auto pixels = test::profile_ramp(-0.2f, 1.2f);
    State state = film_state(files.film(0), {0.8f, 0.6f, true, 0.7f, true});
    state.print_options.print_media = record(files.film(0), {0.9f, -0.4f});
    const std::vector<std::pair<const char*, std::shared_ptr<Kernel>>> kernels = {
        {"film profile", std::make_shared<FilmProfileKernel>(queue(), state, nullptr, nullptr, false, "")},
        {"print profile", std::make_shared<FilmPrintProfileKernel>(queue(), state, nullptr, nullptr, false, "")}};
    for (const auto& [name, kernel] : kernels) {
        SCOPED_TRACE(name);
        const auto want = run(*kernel, pixels);
        // The kernel must change the frame, otherwise matching in place would prove nothing.
        ASSERT_NE(want, pixels);
        const auto one = test::upload(queue(), 64, 4, pixels);
        // When the kernel refuses to run in place, nothing is compared.
        if (test::process_in_place(*kernel, one)) {
            EXPECT_EQ(download(one), want);
        }
    }
}

} // namespace
} // namespace korvell
