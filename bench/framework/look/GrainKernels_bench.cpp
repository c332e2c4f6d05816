// The film grain's three steps (generator at the default canvas, optical softening, resampler)
// and the whole film and scan grain stages on Full HD and UHD frames, to be read against the
// pass kernel of this program (Bandwidth_bench.cpp) and against cv::randn plus cv::GaussianBlur
// of the same grain field on the CPU. Every result is checked before timing: the generator's
// field around 0.5, the softening keeping the frame's ramps, the resampler against the host
// formula on a sample of pixels, the stages keeping the frame's mean.
#include "bench/framework/look/LookBench.h"
#include "framework/look/FilmGrainGenerator.h"
#include "framework/look/FilmGrainKernel.h"
#include "framework/look/FilmGrainKernelImpl.h"
#include "framework/look/GrainSettings.h"
#include "framework/look/OpticalResolution.h"
#include "framework/look/ScanGrainKernel.h"
#include "gpu/runtime/Command.h"
#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/HostGrain.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace korvell::bench {
namespace {

std::size_t width_of(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }
std::size_t height_of(const benchmark::State& state) { return static_cast<std::size_t>(state.range(1)); }

float default_ratio(std::size_t width, std::size_t height) {
    return grain_canvas_ratio(states::Grain{}.canvas_size, nullptr, width, height);
}

/// The grain field the film grain makes for a frame, in `format`.
std::shared_ptr<TextureHolder> make_field(void* queue, std::size_t width, std::size_t height,
                                          TextureDesc::PixelFormat format) {
    const auto size = grain_field_size(width, height, default_ratio(width, height), Command(queue, false).get_max_texture_size(1));
    TextureDesc desc;
    desc.width = size.width;
    desc.height = size.height;
    desc.pixel_format = format;
    return TextureHolder::Make(queue, desc);
}

/// The whole texture as floats, half floats widened.
std::vector<float> read_floats(const std::shared_ptr<TextureHolder>& texture) {
    if (texture->get_pixel_format() == TextureDesc::PixelFormat::float32) {
        std::vector<float> pixels;
        texture->get_contents_vector(pixels);
        return pixels;
    }
    cv::Mat half(static_cast<int>(texture->get_height()), static_cast<int>(texture->get_width()), CV_16FC4);
    texture->get_contents(half.data, texture->get_length());
    cv::Mat full;
    half.convertTo(full, CV_32FC4);
    return std::vector<float>(full.ptr<float>(), full.ptr<float>() + full.total() * 4);
}

/// Whether the field's red, green and blue average about 0.5 with grain around it, alpha 1.
bool field_is_grain(const std::vector<float>& field) {
    for (std::size_t k = 0; k < 3; ++k) {
        const auto [mean, spread] = test::channel_moments(field, k);
        if (std::fabs(mean - 0.5) > 0.05 || spread < 0.02 || !std::isfinite(spread)) return false;
    }
    return test::channel_moments(field, 3) == std::pair<double, double>{1.0, 0.0};
}

void BM_grain_generator(benchmark::State& state) {
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width_of(state), height_of(state));
    const auto options = FilmGrainGenerator::Options::From(states::Grain{});
    const auto field = make_field(queue, width_of(state), height_of(state), intermediate_pixel_format);
    FilmGrainGenerator generator(queue, options, frame.source, field, true, "");
    generator.process();
    if (!field_is_grain(read_floats(field))) {
        state.SkipWithError("the field is not grain around 0.5");
        return;
    }
    for (auto _ : state) generator.process();
    state.counters["field_megapixels"] = static_cast<double>(field->get_width() * field->get_height()) / 1e6;
}

void BM_grain_softening(benchmark::State& state) {
    const std::size_t width = width_of(state), height = height_of(state);
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    const float strength = film_grain_strength(states::Grain{}, default_ratio(width, height));
    OpticalResolution optical(queue, frame.source, frame.destination, DeresolutionOptions{{strength, strength, strength, 0.0f}},
                              ChannelsTransform{}, 0, true, "");
    optical.process();
    // A normalised symmetric blur keeps red and green, linear in x and y, away from the edges.
    const auto out = read_floats(frame.destination);
    const auto& in = look_frame(width, height);
    float worst = 0.0f;
    for (std::size_t y = 8; y + 8 < height; y += 31)
        for (std::size_t x = 8; x + 8 < width; x += 37)
            for (std::size_t k = 0; k < 2; ++k)
                worst = std::max(worst, std::fabs(out[(y * width + x) * 4 + k] - in[(y * width + x) * 4 + k]));
    if (worst > 1e-4f) {
        state.SkipWithError("the softening moved a ramp");
        return;
    }
    for (auto _ : state) optical.process();
    state.counters["radius"] = strength;
    state.counters["taps"] = optical.row_weight_count(0);
    set_frame_bytes(state, width, height);
}

void BM_grain_resampler(benchmark::State& state) {
    const std::size_t width = width_of(state), height = height_of(state);
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    const auto field = make_field(queue, width, height, intermediate_pixel_format);
    FilmGrainGenerator(queue, FilmGrainGenerator::Options::From(states::Grain{}), frame.source, field, true, "").process();
    const State settings;
    impl::FilmGrainKernelImpl resampler(queue, settings, false, frame.source, frame.destination, field, nullptr, true, "");
    resampler.process();

    const test::HostImage field_image{static_cast<int>(field->get_width()), static_cast<int>(field->get_height()),
                                      read_floats(field)};
    const test::HostImage input{static_cast<int>(width), static_cast<int>(height), look_frame(width, height)};
    const auto out = read_floats(frame.destination);
    const auto blend = film_grain_blend_arguments(settings.grain_options);
    const test::grain_weights weights{blend.amount, blend.shadows, blend.midtones, blend.highlights};
    float worst = 0.0f;
    for (std::size_t i = 0; i < width * height; i += 997) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        const auto expected = test::film_grain_resampled(input, field_image, std::nullopt, blend.scale, weights, x, y,
                                                         static_cast<int>(width), static_cast<int>(height));
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(out[i * 4 + k] - expected[k]));
    }
    if (worst > 1e-4f) {
        state.SkipWithError("the resampler disagrees with the host formula");
        return;
    }
    for (auto _ : state) resampler.process();
    state.counters["max_error_vs_host"] = worst;
    set_frame_bytes(state, width, height);
}

/// Whether a grain stage kept the frame's mean colour and wrote finite values only.
bool keeps_the_frame(const std::shared_ptr<TextureHolder>& destination, std::size_t width, std::size_t height) {
    const auto out = read_floats(destination);
    const auto& in = look_frame(width, height);
    if (!std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); })) return false;
    for (std::size_t k = 0; k < 3; ++k)
        if (std::fabs(test::channel_moments(out, k).first - test::channel_moments(in, k).first) > 0.02) return false;
    return true;
}

template <typename GrainKernel>
void run_stage(benchmark::State& state, int type) {
    const std::size_t width = width_of(state), height = height_of(state);
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    State settings;
    settings.grain_options.type = type;
    GrainKernel grain(queue, settings, frame.source, frame.destination, true, "");
    grain.process();
    if (!keeps_the_frame(frame.destination, width, height)) {
        state.SkipWithError("the grain moved the frame's mean");
        return;
    }
    for (auto _ : state) grain.process();
    set_frame_bytes(state, width, height);
}

void BM_film_grain_stage(benchmark::State& state) { run_stage<FilmGrainKernel>(state, 0); }

void BM_scan_grain_stage(benchmark::State& state) { run_stage<ScanGrainKernel>(state, 1); }

/// Gaussian noise around 0.5 in a three-channel float field of the film grain's size, softened by
/// a 3 x 3 Gaussian: the CPU's cheapest grain field.
void BM_cv_randn_gaussian_field(benchmark::State& state) {
    const auto size = grain_field_size(width_of(state), height_of(state), default_ratio(width_of(state), height_of(state)),
                                       Command(bench_queue(), false).get_max_texture_size(1));
    cv::Mat field(static_cast<int>(size.height), static_cast<int>(size.width), CV_32FC3), soft;
    const auto make = [&] {
        cv::randn(field, cv::Scalar::all(0.5), cv::Scalar::all(0.1));
        cv::GaussianBlur(field, soft, cv::Size(3, 3), 0.6);
    };
    make();
    const cv::Scalar mean = cv::mean(soft);
    if (std::fabs(mean[0] - 0.5) > 0.01) {
        state.SkipWithError("the CPU field is not around 0.5");
        return;
    }
    for (auto _ : state) {
        make();
        benchmark::DoNotOptimize(soft.data);
    }
    state.counters["field_megapixels"] = static_cast<double>(size.width * size.height) / 1e6;
}

void grain_sizes(benchmark::internal::Benchmark* benchmark) { frame_sizes(benchmark); benchmark->MinTime(2.0); }

BENCHMARK(BM_grain_generator)->Apply(grain_sizes);
BENCHMARK(BM_grain_softening)->Apply(grain_sizes);
BENCHMARK(BM_grain_resampler)->Apply(grain_sizes);
BENCHMARK(BM_film_grain_stage)->Apply(grain_sizes);
// The demo's frame: its field is cut to the frame (5.2 texels a pixel instead of the canvas's 6.8).
BENCHMARK(BM_film_grain_stage)->Args({768, 576})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_scan_grain_stage)->Apply(grain_sizes);
BENCHMARK(BM_cv_randn_gaussian_field)->Apply(grain_sizes);

} // namespace
} // namespace korvell::bench
