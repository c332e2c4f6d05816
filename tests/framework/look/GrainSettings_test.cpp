// What the grain kernels derive from the State and the frame size, at the worked sizes and at
// the edges of the settings.
#include "framework/look/FilmGrainGenerator.h"
#include "framework/look/GrainSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace korvell {
namespace {

// A device bound of 16384 on each side, well above the field sizes here, so grain_field_size is
// not clamped by it.
constexpr CommandEncoder::Size no_limit{16384, 16384, 1};

TEST(GrainSettings, NormalizedValuesAndCurve) {
    const states::Grain grain;
    EXPECT_FLOAT_EQ(normalize_value(grain.amount), 0.2f);
    EXPECT_FLOAT_EQ(normalize_value(grain.scale), 1.0f) << "(1 - 1) / 47 + 1";
    states::MappedRange scale = grain.scale;
    scale.value = 48.0f;
    // Together with the note above, scale 1 to 48 maps onto 1 to 2: (48 - 1) / 47 + 1 = 2.
    EXPECT_FLOAT_EQ(normalize_value(scale), 2.0f);
    EXPECT_FLOAT_EQ(grain_curve(grain.amount), 0.3408f);
    EXPECT_FLOAT_EQ(grain_curve(grain.shadows), 0.57f);
    EXPECT_FLOAT_EQ(grain_curve(grain.midtones), 0.7775f);
    EXPECT_FLOAT_EQ(grain_curve({0.0f, 0.0f, 100.0f}), 0.2f) << "no amount still weighs 0.2";
    EXPECT_FLOAT_EQ(grain_curve({100.0f, 0.0f, 100.0f}), 1.0f);
    // Zero width still gives a finite 3, with no division by zero surfacing.
    EXPECT_FLOAT_EQ(normalize_value(states::Range{5.0f, 3.0f, 3.0f}), 3.0f) << "a range of zero width";
}

// Expected canvas ratio, film and scan strengths, scan scale and grain field size for one frame
// size.
struct frame_case {
    const char* name;
    std::uint64_t width, height;
    float ratio, film_strength, scan_strength, scan_scale;
    std::uint64_t field_width, field_height;
};

TEST(GrainSettings, DefaultsAtTheWorkedFrameSizes) {
    // The ratio is the larger of 5200 / width and 3100 / height: 3100 / 1080 = 2.870 beats 5200 /
    // 1920 = 2.708; the field truncates, 1920 x 2.870 = 5511.1 giving 5511. Strengths fall as 1 /
    // ratio, doubling from Full HD to UHD; the scan scale grows with the frame, 2.4, 4.8, 1.6.
    const frame_case cases[] = {
        {"Full HD", 1920, 1080, 2.8703704f, 0.45884f, 0.90475f, 2.4f, 5511, 3100},
        {"UHD", 3840, 2160, 1.4351852f, 0.91768f, 1.80951f, 4.8f, 5511, 3100},
        // 720 x 4.3055553 is 3099.9998 in single precision.
        {"720p", 1280, 720, 4.3055553f, 0.30589f, 0.60317f, 1.6f, 5511, 3099},
    };
    const states::Grain grain;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float ratio = grain_canvas_ratio(grain.canvas_size, nullptr, c.width, c.height);
        EXPECT_FLOAT_EQ(ratio, c.ratio);
        EXPECT_NEAR(film_grain_strength(grain, ratio), c.film_strength, 1e-5f);
        EXPECT_NEAR(scan_grain_strength(grain, ratio), c.scan_strength, 1e-5f);
        const auto field = grain_field_size(c.width, c.height, ratio, no_limit);
        EXPECT_EQ(field.width, c.field_width);
        EXPECT_EQ(field.height, c.field_height);

        // The film blend arguments do not depend on the frame; the scan amount, 0.1704, is half
        // the film's 0.3408.
        const auto film = film_grain_blend_arguments(grain);
        EXPECT_FLOAT_EQ(film.scale, 1.0f);
        EXPECT_FLOAT_EQ(film.amount, 0.3408f);
        EXPECT_FLOAT_EQ(film.shadows, 0.57f);
        EXPECT_FLOAT_EQ(film.midtones, 0.7775f);
        EXPECT_FLOAT_EQ(film.highlights, 0.57f);
        const auto scan = scan_grain_blend_arguments(grain, c.width, c.height);
        EXPECT_FLOAT_EQ(scan.scale, c.scan_scale);
        EXPECT_FLOAT_EQ(scan.amount, 0.1704f);
        EXPECT_FLOAT_EQ(scan.shadows, 0.57f);
        EXPECT_FLOAT_EQ(scan.midtones, 0.7775f);
        EXPECT_FLOAT_EQ(scan.highlights, 0.57f);
    }
}

TEST(GrainSettings, SofteningStrengthFollowsAmountTypeAndResolution) {
    const float ratio = 2.8703704f;
    const float base = 4.075f / ratio; // s r / ratio at the defaults
    struct strength_case {
        const char* name;
        float amount, resolution;
        int type;
        float film, scan;
    };
    // Film strength is base x 1.6 times a factor of amount (0.05 at 0, 0.202 at 20, 1.05 at 100),
    // and type 1 lowers 1.6 to 1.2; scan strength is base x 1.87 x grain_curve, unaffected by
    // type. Resolution 0 and 100 replace 4.075 with 16 and 0.1.
    const strength_case cases[] = {
        {"no amount", 0.0f, 75.0f, 0, base * 1.6f * 0.05f, base * 1.87f * 0.2f},
        {"full amount", 100.0f, 75.0f, 0, base * 1.6f * 1.05f, base * 1.87f},
        {"fast blur", 20.0f, 75.0f, 1, base * 1.2f * 0.202f, base * 1.87f * 0.3408f},
        {"other type", 20.0f, 75.0f, 2, base * 1.6f * 0.202f, base * 1.87f * 0.3408f},
        {"coarsest resolution", 20.0f, 0.0f, 0, 16.0f / ratio * 1.6f * 0.202f, 16.0f / ratio * 1.87f * 0.3408f},
        {"finest resolution", 20.0f, 100.0f, 0, 0.1f / ratio * 1.6f * 0.202f, 0.1f / ratio * 1.87f * 0.3408f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states::Grain grain;
        grain.amount.value = c.amount;
        grain.resolution_factor.value = c.resolution;
        grain.resolution_type = c.type;
        EXPECT_NEAR(film_grain_strength(grain, ratio), c.film, 1e-5f);
        EXPECT_NEAR(scan_grain_strength(grain, ratio), c.scan, 1e-5f);
    }
}

TEST(GrainSettings, GeneratorOptions) {
    states::Grain grain;
    auto options = FilmGrainGenerator::Options::From(grain);
    EXPECT_EQ(options.is_clustered, 1u);
    EXPECT_EQ(options.colored, 1u);
    EXPECT_FLOAT_EQ(options.cluster_size, 1.6f);
    EXPECT_FLOAT_EQ(options.scale, 1.0f);
    EXPECT_FLOAT_EQ(options.color, 0.5f);
    EXPECT_FLOAT_EQ(options.rotation, 1.0f);
    EXPECT_FALSE(options.eight_bit);

    // At scale 30 the resampler's scale is 1 + 1.5 x 29 / 47 = 1.926 while the generator's stops
    // at 1.4.
    grain.is_colored = false;
    grain.scale.value = 30.0f;
    grain.cluster_size = 2.5f;
    grain.rotation = -0.5f;
    options = FilmGrainGenerator::Options::From(grain);
    EXPECT_FLOAT_EQ(options.color, 1.0f) << "uncoloured grain: independent channels, not grey grain";
    EXPECT_FLOAT_EQ(options.scale, 1.4f) << "the generator's scale stops at 1.4";
    EXPECT_FLOAT_EQ(film_grain_blend_arguments(grain).scale, 1.0f + 1.5f * 29.0f / 47.0f)
        << "the resampler's keeps growing";
    EXPECT_FLOAT_EQ(options.cluster_size, 2.5f);
    EXPECT_FLOAT_EQ(options.rotation, -0.5f);
    grain.scale.value = 48.0f;
    EXPECT_FLOAT_EQ(film_grain_blend_arguments(grain).scale, 2.5f);
    // Below the range, the generator's scale bottoms out at 0.5.
    grain.scale.value = 0.2f;
    EXPECT_FLOAT_EQ(FilmGrainGenerator::Options::From(grain).scale, 0.5f);
}

TEST(GrainSettings, RatioWithRegionsAndBrokenOperands) {
    const states::Grain::Canvas canvas;
    const auto region = std::make_shared<const Kernel::Region>(Kernel::Region{0.25f, 0.25f, 0.5f, 0.25f});
    // Region width and height scale the canvas: max(0.5 x 5200 / 1920 = 1.354, 0.25 x 3100 / 1080
    // = 0.718) = 1.354.
    EXPECT_FLOAT_EQ(grain_canvas_ratio(canvas, region, 1920, 1080), std::fmax(0.5f * 5200.0f / 1920.0f, 0.25f * 3100.0f / 1080.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto nan_width = std::make_shared<const Kernel::Region>(Kernel::Region{0, 0, nan, 1.0f});
    EXPECT_FLOAT_EQ(grain_canvas_ratio(canvas, nan_width, 1920, 1080), 3100.0f / 1080.0f) << "a NaN operand is ignored";
    EXPECT_FLOAT_EQ(grain_canvas_ratio({0.0f, 0.0f}, nullptr, 1920, 1080), 1.0f) << "an empty canvas";
    // A NaN or negative canvas falls back to 1, as an empty one does.
    EXPECT_FLOAT_EQ(grain_canvas_ratio({nan, -5.0f}, nullptr, 1920, 1080), 1.0f);
}

TEST(GrainSettings, FieldRatioStopsWhereTheResamplersBlocksNoLongerTouch) {
    struct ratio_case {
        const char* name;
        float ratio, scale, rotation, cluster, expected;
    };
    // Large ratios are capped at 5.2 with cluster 1.6 and at 3 with cluster 0.4; cluster 3, scale
    // 48 or rotation 0 keep the canvas's. The middle case's cap grows with the resampler's scale:
    // 5.2 x (1 + 1.5 x 19 / 47) = 8.35, below 12.
    const ratio_case cases[] = {
        {"UHD: blocks overlap, the canvas's", 1.4351852f, 1.0f, 1.0f, 1.6f, 1.4351852f},
        {"Full HD: still below 3", 2.8703704f, 1.0f, 1.0f, 1.6f, 2.8703704f},
        {"1280 x 720: blocks still share cells", 4.3055553f, 1.0f, 1.0f, 1.6f, 4.3055553f},
        {"768 x 576: 5.2 texels apart", 6.7708335f, 1.0f, 1.0f, 1.6f, 5.2f},
        {"small clusters: blocks apart at 3", 6.7708335f, 1.0f, 1.0f, 0.4f, 3.0f},
        {"large clusters need the canvas", 6.7708335f, 1.0f, 1.0f, 3.0f, 6.7708335f},
        {"a coarser pattern reads further apart", 6.7708335f, 48.0f, 1.0f, 1.6f, 6.7708335f},
        {"middle pattern", 12.0f, 20.0f, 1.0f, 1.6f, 5.2f * (1.0f + 1.5f * 19.0f / 47.0f)},
        {"an unturned field keeps the canvas", 6.7708335f, 1.0f, 0.0f, 1.6f, 6.7708335f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states::Grain grain;
        grain.scale.value = c.scale;
        grain.rotation = c.rotation;
        grain.cluster_size = c.cluster;
        EXPECT_NEAR(film_grain_field_ratio(grain, c.ratio), c.expected, 1e-5f);
    }
}

TEST(GrainSettings, FieldSizeIsBoundedByTheDeviceAndAtLeastOnePixel) {
    // 1920 x 2.870 = 5511 and 1080 x 2.870 = 3100 are clamped to the 4096 x 2048 bound.
    auto field = grain_field_size(1920, 1080, 2.8703704f, {4096, 2048, 1});
    EXPECT_EQ(field.width, 4096u);
    EXPECT_EQ(field.height, 2048u);
    // 1 x 0.25 rounds down to 0, so it is raised to one pixel.
    field = grain_field_size(1, 1, 0.25f, no_limit);
    EXPECT_EQ(field.width, 1u);
    EXPECT_EQ(field.height, 1u);
    // 64 x 2 and 48 x 2 are exact: 128 x 96.
    field = grain_field_size(64, 48, 2.0f, no_limit);
    EXPECT_EQ(field.width, 128u);
    EXPECT_EQ(field.height, 96u);
}

} // namespace
} // namespace korvell
