// The look of the film grain in numbers: the field's and the grained frame's mean, spread and
// neighbour correlation, and the correlation between colour channels, on grey frames at a small
// frame (many canvas texels per frame pixel) and at a canvas ratio like UHD's. The figures are
// those of the grain before its noise hash was made cheap, with room for the randomness of one
// field; a field cut to a small frame against the whole canvas's. The pictures (under
// build/pictures/grain/) are for a person to compare.
#include "framework/look/FilmGrainGenerator.h"
#include "framework/look/FilmGrainKernel.h"
#include "framework/look/FilmGrainKernelImpl.h"
#include "framework/look/GrainSettings.h"
#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/HostGrain.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/framework/support/TestCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

namespace korvell {
namespace {

using test::GpuTest;

struct grain_figures {
    double mean = 0.0;
    double spread = 0.0;
    double right = 0.0; ///< correlation with the right neighbour
    double below = 0.0; ///< correlation with the neighbour below
    double green = 0.0; ///< correlation of red and green
};

grain_figures figures_of(const std::vector<float>& pixels, std::size_t width, std::size_t height) {
    const auto value = [&](std::size_t x, std::size_t y, std::size_t c) {
        return static_cast<double>(pixels[(y * width + x) * 4 + c]);
    };
    grain_figures f;
    const auto [mean, spread] = test::channel_moments(pixels, 0);
    const auto [green_mean, green_spread] = test::channel_moments(pixels, 1);
    f.mean = mean;
    f.spread = spread;
    double right = 0.0, below = 0.0, green = 0.0;
    for (std::size_t y = 0; y + 1 < height; ++y)
        for (std::size_t x = 0; x + 1 < width; ++x) {
            const double d = value(x, y, 0) - mean;
            right += d * (value(x + 1, y, 0) - mean);
            below += d * (value(x, y + 1, 0) - mean);
            green += d * (value(x, y, 1) - green_mean);
        }
    const double n = static_cast<double>((width - 1) * (height - 1));
    f.right = right / n / (spread * spread);
    f.below = below / n / (spread * spread);
    f.green = green / n / (spread * green_spread);
    return f;
}

std::ostream& operator<<(std::ostream& out, const grain_figures& f) {
    return out << "mean " << f.mean << " spread " << f.spread << " right " << f.right << " below " << f.below
               << " red-green " << f.green;
}

/// The grain's deviation from 0.5 stretched `gain` times about grey, so that a person sees it.
std::vector<float> stretched(const std::vector<float>& pixels, float gain) {
    std::vector<float> out(pixels);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (i % 4 != 3) out[i] = 0.5f + (out[i] - 0.5f) * gain;
    return out;
}

/// The top left corner of a picture, `size` pixels square.
std::vector<float> corner(const std::vector<float>& pixels, std::size_t width, std::size_t size) {
    std::vector<float> out;
    for (std::size_t y = 0; y < size; ++y)
        out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y * width * 4),
                   pixels.begin() + static_cast<std::ptrdiff_t>((y * width + size) * 4));
    return out;
}

class GrainStatistics : public GpuTest {
protected:
    static std::string folder() { return std::string(KORVELL_PICTURES_DIR) + "/grain"; }
};

TEST_F(GrainStatistics, Field) {
    constexpr std::size_t width = 768, height = 512;
    const auto source = test::upload(queue(), 16, 16, std::vector<float>(16 * 16 * 4, 0.5f));
    const auto field = test::filled_texture(queue(), width, height, -9.0f);
    FilmGrainGenerator generator(queue(), FilmGrainGenerator::Options::From(states::Grain{}), source, field, true, "");
    const auto out = test::run(generator);
    const grain_figures f = figures_of(out, width, height);
    std::cout << "grain field: " << f << "\n";
    EXPECT_TRUE(test::write_picture(folder(), "statistics_field_after", 256, 256, corner(out, width, 256)));
    // Before: mean 0.4976, spread 0.5146, right 0.0022, below -0.0007, red-green 0.622.
    EXPECT_NEAR(f.mean, 0.5, 0.01);
    EXPECT_NEAR(f.spread, 0.515, 0.02);
    EXPECT_NEAR(f.right, 0.0, 0.01);
    EXPECT_NEAR(f.below, 0.0, 0.01);
    EXPECT_NEAR(f.green, 0.62, 0.02);
}

struct frame_case {
    const char* name;
    std::size_t width, height;
    float canvas; // times the frame; 0: the default canvas
    double neighbours; // the correlation with the right and lower neighbours
};

TEST_F(GrainStatistics, GreyFrames) {
    // Before: small frame mean 0.4987, spread 0.0330, right -0.0013, below -0.0046, red-green
    // 0.628; UHD's ratio 0.4986, 0.0326, 0.483, 0.486, 0.608.
    const frame_case cases[] = {{"small_frame", 1280, 720, 0.0f, -0.003}, {"uhd_ratio", 640, 360, 1.5f, 0.485}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::frame frame(queue(), c.width, c.height, std::vector<float>(c.width * c.height * 4, 0.5f));
        State state;
        if (c.canvas > 0.0f)
            state.grain_options.canvas_size = {c.canvas * static_cast<float>(c.width),
                                               c.canvas * static_cast<float>(c.height)};
        FilmGrainKernel grain(queue(), state, frame.source, frame.destination, true, "");
        const auto out = test::run(grain);
        const grain_figures f = figures_of(out, c.width, c.height);
        std::cout << c.name << ": " << f << "\n";
        EXPECT_TRUE(test::write_picture(folder(), std::string("statistics_") + c.name + "_after", 320, 320,
                                        stretched(corner(out, c.width, 320), 4.0f)));
        EXPECT_NEAR(f.mean, 0.5, 0.005);
        EXPECT_NEAR(f.spread, 0.033, 0.0013);
        EXPECT_NEAR(f.right, c.neighbours, 0.01);
        EXPECT_NEAR(f.below, c.neighbours, 0.01);
        EXPECT_NEAR(f.green, 0.62, 0.025);
    }
}

TEST_F(GrainStatistics, AFieldCutToTheFrameLooksAsTheCanvas) {
    // 768 x 576: the canvas gives 6.77 field texels a frame pixel, the kernel's field 5.2.
    constexpr std::size_t width = 768, height = 576;
    const State state;
    test::frame frame(queue(), width, height, std::vector<float>(width * height * 4, 0.5f));
    FilmGrainKernel grain(queue(), state, frame.source, frame.destination, true, "");
    const grain_figures cut = figures_of(test::run(grain), width, height);

    const float ratio = grain_canvas_ratio(state.grain_options.canvas_size, nullptr, width, height);
    ASSERT_LT(film_grain_field_ratio(state.grain_options, ratio), ratio * 0.8f);
    const auto size = grain_field_size(width, height, ratio, {16384, 16384, 1});
    TextureDesc desc = test::desc_2d(size.width, size.height, intermediate_pixel_format);
    const auto field = TextureHolder::Make(queue(), desc);
    FilmGrainGenerator(queue(), FilmGrainGenerator::Options::From(state.grain_options), frame.source, field, true, "")
        .process();
    const auto destination = TextureHolder::Make(queue(), test::desc_2d(width, height));
    impl::FilmGrainKernelImpl(queue(), state, false, frame.source, destination, field, nullptr, true, "").process();
    const grain_figures canvas = figures_of(test::download(destination), width, height);
    std::cout << "768 x 576, field cut to the frame: " << cut << "\n768 x 576, canvas field: " << canvas << "\n";

    EXPECT_NEAR(cut.mean, canvas.mean, 0.003);
    EXPECT_NEAR(cut.spread / canvas.spread, 1.0, 0.03);
    EXPECT_NEAR(cut.right, canvas.right, 0.01);
    EXPECT_NEAR(cut.below, canvas.below, 0.01);
    EXPECT_NEAR(cut.green, canvas.green, 0.02);
}

} // namespace
} // namespace korvell
