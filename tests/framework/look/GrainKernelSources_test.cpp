// The grain kernel functions (framework/shaders/shared/FilmGrain.h, ScanGrain.h): their argument
// tables, and the generator and the scan grain against host models at a fixed timer. The
// generator's integer-hash noise is the host's bit for bit; the scan grain's rnm turns the last
// bits of sin into whole values, so its model takes pnoise3D itself from the device, at positions
// the host computes; everything else is the host's.
#include "framework/look/FilmGrainGenerator.h"
#include "gpu/runtime/Function.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/HostGrain.h"
#include "tests/framework/look/LookKernelTest.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"
#include "tests/gpu/kernels/HostGrainNoise.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvell {
namespace {

// test_grain_pnoise takes p from xyz and the timer from w of each float4; test_scan_timer gives 1%
// of t plus 99% of the mean of snoise's four components, the expression ScanGrainFollowsItsModel
// recomputes on the host for each pixel.
constexpr const char* suite_kernels = R"CL(
// a: (p, timer)
__kernel void test_grain_pnoise(__global const float4* a, float unit, __global float* out) {
    const size_t i = get_global_id(0);
    out[i] = pnoise3D(a[i].xyz, a[i].w, unit);
}
// The scan grain's timer of a pixel colour.
__kernel void test_scan_timer(__global const float4* colors, float t, __global float* out) {
    const size_t i = get_global_id(0);
    out[i] = 0.01f * t + 0.99f * dot((float4)(0.25f), snoise(t, colors[i]));
}
)CL";

using float4 = std::array<float, 4>;
using test::rgba;

// The fixture passes itself to DeviceProgramTest, which supplies buffer, run and read for the
// helper kernels; grain kernel functions run instead through Function in run_function.
class GrainKernelSources : public test::DeviceProgramTest<GrainKernelSources> {
public:
    // The suite's extra kernel source, offered to the DeviceProgramTest base under the name
    // test_kernels.
    static constexpr const char* test_kernels = suite_kernels;

protected:
    /// pnoise3D on the device at each (p, timer).
    std::vector<float> pnoise(const std::vector<float4>& points, float unit) {
        // Each point is x, y, the third coordinate and the timer, laid out as the kernel's
        // a[i].xyz and a[i].w; the output buffer starts empty, with one float per point.
        cl_mem in = buffer(points.data(), points.size() * sizeof(float4));
        cl_mem out = buffer(nullptr, points.size() * sizeof(float));
        // One work item per point, with the arguments in the kernel's order: points, unit, output.
        run("test_grain_pnoise", points.size(), {{sizeof(cl_mem), &in}, {sizeof(float), &unit}, {sizeof(cl_mem), &out}});
        return read<float>(out, points.size());
    }

    /// Runs a grain kernel function over the destination with arguments 2.. set by `arguments`.
    template <typename Arguments>
    std::vector<float> run_function(const char* name, const std::shared_ptr<TextureHolder>& source,
                                    const std::shared_ptr<TextureHolder>& destination, Arguments arguments) {
        Function function(queue(), name, true, "");
        // Source and destination take indices 0 and 1 before `arguments` runs, so every test's
        // arguments start at 2; the dispatch is sized from the destination, so the result has the
        // destination's size even where the source is smaller.
        function.execute_sized_by_block([&](CommandEncoder& encoder) {
            encoder.set(source, 0);
            encoder.set(destination, 1);
            arguments(encoder);
            return CommandEncoder::Size::From(destination);
        });
        return test::download(destination);
    }
};

/// Within `margin` of a lattice line in x or y: a position the host and the device may place in
/// neighbouring cells, whose corner hashes differ.
bool near_lattice(float x, float y, float margin = 2e-3f) {
    // A value counts as near when its fractional part is within the margin of 0 or 1: 3.9995 has
    // fract 0.9995 > 0.998 and is near, 3.5 is not.
    const auto near = [&](float v) {
        const float f = test::fract(v);
        return f < margin || f > 1.0f - margin;
    };
    return near(x) || near(y);
}

TEST_F(GrainKernelSources, ArgumentTables) {
    // The tests below set arguments by index, so they depend on these orders: the generator's
    // timer is argument 8, the resampler's overscan_mask 8, the scan grain's _timer 11.
    expect_arguments("kernel_film_grain_generator",
                     {{"read_only image2d_t", "inTexture"}, {"write_only image2d_t", "outTexture"},
                      {"uint", "is_clustered"}, {"float", "cluster_size"}, {"float", "scale"}, {"uint", "colored"},
                      {"float", "color"}, {"float", "rotation"}, {"float", "timer"}});
    expect_arguments("kernel_film_grain_resampler",
                     {{"read_only image2d_t", "inTexture"}, {"write_only image2d_t", "outTexture"},
                      {"read_only image2d_t", "grainTexture"}, {"float", "scale"}, {"float", "amount"},
                      {"float", "shadows"}, {"float", "midtones"}, {"float", "highlights"},
                      {"read_only image2d_t", "overscan_mask"}});
    expect_arguments("kernel_scan_grain",
                     {{"read_only image2d_t", "inTexture"}, {"write_only image2d_t", "outTexture"},
                      {"float", "scale"}, {"float", "amount"}, {"float", "shadows"}, {"float", "midtones"},
                      {"float", "highlights"}, {"float", "cluster_size"}, {"uint", "colored"}, {"float", "color"},
                      {"float", "rotation"}, {"float", "_timer"}});
}

// One generator run: the clustered flag goes to argument 2 and the floats to arguments 3, 4, 6, 7
// and 8; argument 5, colored, is fixed at 1.
struct generator_case {
    const char* name;
    std::uint32_t clustered;
    float cluster_size, scale, color, rotation, timer;
};

TEST_F(GrainKernelSources, GeneratorFollowsItsModel) {
    // A small frame sampled up to a 40 x 24 field: the field's luma varies smoothly.
    const auto frame = test::random_host_image(12, 8, 3);
    // The 12 x 8 frame is smaller than the 40 x 24 field, so the model reads it with test::sampled
    // at field coordinates.
    const auto source = test::upload(queue(), frame);
    constexpr int width = 40, height = 24;
    const generator_case cases[] = {
        {"clustered", 1, 1.6f, 1.0f, 0.5f, 1.0f, 0.37f},
        {"clustered, coarse", 1, 2.5f, 1.4f, 0.25f, -0.7f, 0.81f},
        {"fixed angles", 0, 1.2f, 0.8f, 1.0f, 0.6f, 0.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh field for each case, so no case sees another's output.
        const auto field = TextureHolder::Make(queue(), test::desc_2d(width, height));
        const auto out = run_function("kernel_film_grain_generator", source, field, [&](CommandEncoder& encoder) {
            encoder.set(c.clustered, 2);
            encoder.set(c.cluster_size, 3);
            encoder.set(c.scale, 4);
            encoder.set(std::uint32_t{1}, 5);
            encoder.set(c.color, 6);
            encoder.set(c.rotation, 7);
            encoder.set(c.timer, 8);
        });

        // The four noise values of each texel: red (p, 0) at the timer and (p, 1) at half of it,
        // green (G, 1) and blue (B, 2).
        const float w = static_cast<float>(width) * c.scale, h = static_cast<float>(height) * c.scale;
        // The scale cancels, leaving the field size over the cluster size: 40 / 1.6 = 25 and 24 /
        // 1.6 = 15 cells in the first case, 16 and 9.6 in the coarse one.
        const float mx = w / c.cluster_size / c.scale, my = h / c.cluster_size / c.scale;
        // The timer's bit pattern is hashed, so the value depends on the exact float; half the
        // timer gives the second red value its own hash.
        const std::uint32_t seed = test::grain_hash(std::bit_cast<std::uint32_t>(c.timer));
        const std::uint32_t seed_half = test::grain_hash(std::bit_cast<std::uint32_t>(c.timer / 2.0f));
        std::vector<float> noise;
        std::vector<bool> usable;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // px and py run from 0 to just under 1 / scale, not to 1: at scale 1.4, x = 39
                // gives 39 / 56 = 0.696.
                const float px = static_cast<float>(x) / w, py = static_cast<float>(y) / h;
                // Unclustered, each channel's angle is a fixed multiple of rotation times scale:
                // the fixed-angles case gives 1.425 x 0.6 x 0.8 = 0.684 for red.
                std::array<float, 3> angle{1.425f * c.rotation * c.scale, 3.892f * c.rotation * c.scale,
                                           5.835f * c.rotation * c.scale};
                if (c.clustered) {
                    // Clustered, snoise at (px, timer, py, timer) replaces the angles, scaled by
                    // rotation alone.
                    const auto n = test::snoise(c.timer, {px, c.timer, py, c.timer});
                    angle = {n[0] * c.rotation, n[1] * c.rotation, n[2] * c.rotation};
                }
                bool ok = true;
                for (std::size_t k = 0; k < 3; ++k) {
                    const auto r = test::coord_rot(px, py, angle[k], w, h);
                    const float ax = r[0] * mx, ay = r[1] * my;
                    // One channel near a lattice line spoils the whole texel, so all three rotated
                    // positions must be clear.
                    ok = ok && !near_lattice(ax, ay);
                    // Red pushes two values (timer hash with index 0, half-timer hash with index
                    // 1), green and blue one each with their channel index, so noise holds four
                    // floats per texel in the order the model reads as n[0..3].
                    if (k == 0) {
                        noise.push_back(test::grain_noise(ax, ay, seed, 0u));
                        noise.push_back(test::grain_noise(ax, ay, seed_half, 1u));
                    } else {
                        noise.push_back(test::grain_noise(ax, ay, seed, static_cast<std::uint32_t>(k)));
                    }
                }
                usable.push_back(ok);
            }

        int compared = 0;
        test::expect_pixels(out, width, height, 2e-3f, [&](int x, int y) -> std::optional<rgba> {
            const std::size_t i = static_cast<std::size_t>(y * width + x);
            // Texels near a lattice line are skipped rather than compared.
            if (!usable[i]) return std::nullopt;
            ++compared;
            const rgba in = test::sampled(frame, x, y, width, height);
            const float lum = test::yuv_luma({in[0], in[1], in[2]});
            const float* n = &noise[i * 4];
            // Red moves from the timer's value to the half timer's by luma: luma 0 gives n[0],
            // luma 1 gives n[1].
            const float r = n[0] + (n[1] - n[0]) * lum;
            // Green and blue move from red toward their own noise by color, 1 making them
            // independent of red; 0.5 centres the grain on grey, and alpha is 1.
            return rgba{r + 0.5f, r + (n[2] - r) * c.color + 0.5f, r + (n[3] - r) * c.color + 0.5f, 1.0f};
        });
        // At least 80% of the 960 texels, more than 768, must have been compared, so skipping
        // cannot hollow out the test.
        EXPECT_GT(compared, width * height * 8 / 10) << "texels away from lattice lines";
    }
}

TEST_F(GrainKernelSources, ScanGrainFollowsItsModel) {
    constexpr int width = 32, height = 20;
    // Every tone: a ramp in luma with some colour, opaque and not.
    test::HostImage frame = test::random_host_image(width, height, 9, 0.0f, 1.0f);
    // Every third pixel gets alpha 0.6, so the blend is checked on partly transparent input too.
    for (int i = 0; i < width * height; ++i) frame.pixels[static_cast<std::size_t>(i) * 4 + 3] = i % 3 == 0 ? 0.6f : 1.0f;
    const auto source = test::upload(queue(), frame);
    const float t = 0.6180339f, scale = 2.4f, cluster = 1.6f, color = 0.5f;
    // The same weights go to kernel arguments 3 to 6 and to the host's tonal overlay.
    const test::grain_weights weights{0.1704f, 0.57f, 0.7775f, 0.57f};

    for (const std::uint32_t colored : {1u, 0u}) {
        SCOPED_TRACE(colored ? "coloured" : "grey");
        // Filled with -1, so a texel the kernel leaves unwritten keeps that value.
        const auto destination = test::filled_texture(queue(), width, height, -1.0f);
        const auto out = run_function("kernel_scan_grain", source, destination, [&](CommandEncoder& encoder) {
            encoder.set(scale, 2);
            encoder.set(weights.amount, 3);
            encoder.set(weights.shadows, 4);
            encoder.set(weights.midtones, 5);
            encoder.set(weights.highlights, 6);
            encoder.set(cluster, 7);
            encoder.set(colored, 8);
            encoder.set(color, 9);
            // With rotation 1, each channel's angle is the pixel's timer plus its fixed offset, as
            // the model computes below.
            encoder.set(1.0f, 10);
            encoder.set(t, 11);
        });

        // Each pixel's timer, from the device (it feeds rnm), checked against the host's.
        cl_mem colors = buffer(frame.pixels.data(), frame.pixels.size() * sizeof(float));
        cl_mem timers_out = buffer(nullptr, static_cast<std::size_t>(width * height) * sizeof(float));
        run("test_scan_timer", static_cast<std::size_t>(width * height),
            {{sizeof(cl_mem), &colors}, {sizeof(float), &t}, {sizeof(cl_mem), &timers_out}});
        // One timer for each pixel, read from the device.
        const auto timers = read<float>(timers_out, static_cast<std::size_t>(width * height));

        const float w = static_cast<float>(width), h = static_cast<float>(height);
        std::vector<float4> points;
        std::vector<bool> usable;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * width + x);
                const rgba in = frame.at(x, y);
                const auto sn = test::snoise(t, in);
                // The device's timer must match the host's within 1e-6, yet the model continues
                // with the device's value, so that no rounding difference reaches rnm.
                EXPECT_NEAR(timers[i], 0.01f * t + 0.99f * 0.25f * (sn[0] + sn[1] + sn[2] + sn[3]), 1e-6f);
                const float timer = timers[i];
                // Unlike the generator's x / w, u and v span 0 to 1 inclusive: x = 31 gives 31 /
                // 31 = 1.
                const float u = static_cast<float>(x) / (w - 1.0f), v = static_cast<float>(y) / (h - 1.0f);
                bool ok = true;
                const float offsets[3] = {1.425f, 3.892f, 5.835f};
                for (std::size_t k = 0; k < 3; ++k) {
                    const auto r = test::coord_rot(u, v, timer + offsets[k], w, h);
                    // The frame is divided into 32 / 2.4 = 13.3 by 20 / 2.4 = 8.3 cells.
                    const float ax = r[0] * (w / scale), ay = r[1] * (h / scale);
                    ok = ok && !near_lattice(ax, ay);
                    // The third coordinate is the channel index and w the pixel's timer, three
                    // points per pixel in channel order.
                    points.push_back({ax, ay, static_cast<float>(k), timer});
                }
                usable.push_back(ok);
            }
        // unit is cluster / 256 = 1.6 / 256 = 0.00625.
        const auto noise = pnoise(points, 1.0f / 256.0f * cluster);

        int compared = 0;
        test::expect_pixels(out, width, height, 2e-3f, [&](int x, int y) -> std::optional<rgba> {
            const std::size_t i = static_cast<std::size_t>(y * width + x);
            if (!usable[i]) return std::nullopt;
            ++compared;
            const rgba in = frame.at(x, y);
            const float* n = &noise[i * 3];
            const float r = n[0];
            // Grey grain copies red into all three channels.
            const float g = colored ? r + (n[1] - r) * color : r, b = colored ? r + (n[2] - r) * color : r;
            const auto c = test::grain_tonal_overlay({in[0], in[1], in[2]}, {r + 0.5f, g + 0.5f, b + 0.5f}, weights, 1.0f);
            // The overlay is laid over the input at opacity 0.5, and the expected alpha is 1 even
            // where the input's is 0.6.
            const rgba result = test::blend_normal(in, {c[0], c[1], c[2], 0.5f});
            return rgba{result[0], result[1], result[2], 1.0f};
        });
        // 80% of 640 pixels: more than 512 compared.
        EXPECT_GT(compared, width * height * 8 / 10);
    }
}

TEST_F(GrainKernelSources, OnePixelFramesStayFinite) {
    // Coordinates along a side of one pixel are 0, not 0 / 0.
    const auto source = test::upload(queue(), 1, 1, {0.4f, 0.5f, 0.6f, 1.0f});
    // A 3 x 3 field of 36 floats, four channels a texel, all 0.6.
    const auto field = test::upload(queue(), 3, 3, std::vector<float>(36, 0.6f));
    const auto mask = TextureHolder::Make(queue(), test::desc_2d(1, 1));
    const auto grained = run_function("kernel_film_grain_resampler", source,
                                      TextureHolder::Make(queue(), test::desc_2d(1, 1)), [&](CommandEncoder& encoder) {
                                          encoder.set(field, 2);
                                          // Arguments 3 to 7 of the resampler, scale to
                                          // highlights, are all 1.
                                          for (std::uint32_t i = 3; i < 8; ++i) encoder.set(1.0f, i);
                                          encoder.set(mask, 8);
                                      });
    const auto scanned = run_function("kernel_scan_grain", source, TextureHolder::Make(queue(), test::desc_2d(1, 1)),
                                      [&](CommandEncoder& encoder) {
                                          // Scale, the three tone weights, amount and cluster size
                                          // are 1; argument 8 turns colour on, then color 0.5,
                                          // rotation 1 and timer 0.25.
                                          for (std::uint32_t i = 2; i < 8; ++i) encoder.set(1.0f, i);
                                          encoder.set(std::uint32_t{1}, 8);
                                          encoder.set(0.5f, 9);
                                          encoder.set(1.0f, 10);
                                          encoder.set(0.25f, 11);
                                      });
    // Every channel of both single-pixel results must be finite.
    for (const auto* out : {&grained, &scanned})
        for (const float v : *out) EXPECT_TRUE(std::isfinite(v)) << v;
    // Index 3 is the scanned pixel's alpha, which must come out exactly 1.
    EXPECT_EQ(scanned[3], 1.0f);
}

} // namespace
} // namespace korvell
