// Chromatic-aberration reduction, halation, bloom and the two glows together on a UHD float RGBA
// frame (the high-contrast test card), each against a CPU equivalent in OpenCV with the same
// working sizes and radii (cv::resize, cv::GaussianBlur in the same encodings, cv::erode and
// cv::dilate, the kernels' per-pixel formulas run row-parallel); the bandwidth floors of the same
// run are BM_look_pass_kernel and BM_look_memcpy (Bandwidth_bench.cpp). Before timing, each
// kernel's picture is checked against its CPU equivalent: the mean difference per channel is
// reported, and a large one skips the benchmark.
#include "bench/gpu/GpuBench.h"
#include "core/State.h"
#include "framework/look/CAReductionKernel.h"
#include "framework/look/FilmBloomKernel.h"
#include "framework/look/HalationBloomMixer.h"
#include "framework/look/HalationKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/framework/look/LookFrames.h"
#include "tests/framework/look/LookHostModels.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace korvell::bench {
namespace {

// Runs four UHD film-look effects on the GPU and checks each one against a CPU version built from
// OpenCV calls and the test host models. A GPU run processes the test card once, reads back the
// destination and compares it with the CPU result; only a mean difference below the tolerance lets
// the timed loop start. Each CPU version first gets its working size and radii from the kernel's
// own settings function. It then reduces the frame to that size, applies per-pixel formulas and
// blurs there, and brings the result back to full size with sample(). The frames are built once
// and shared by the GPU and CPU runs.
constexpr int frame_width = 3840, frame_height = 2160;
/// Largest mean difference per channel between a kernel and its CPU equivalent: the blurs differ
/// in their sampling (-0.1 pixel offsets, folded taps, half-float intermediates).
constexpr double agreement_tolerance = 0.01;

using test::rgba;
namespace look = test::look;

// ---------------------------------------------------------------------------------------------
// CPU building blocks on CV_32FC4 images.

rgba at(const cv::Mat& m, int x, int y) {
    // Clamping replicates the border for any coordinate outside the image, so a neighbour read
    // past the edge is safe: x = -3 reads column 0 and x = cols + 2 reads the last column.
    x = std::clamp(x, 0, m.cols - 1);
    y = std::clamp(y, 0, m.rows - 1);
    // This assumes four floats per pixel, so every image passed in must be CV_32FC4.
    const float* p = m.ptr<float>(y) + static_cast<std::size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// put does not clamp, so callers must pass coordinates inside the image.
void put(cv::Mat& m, int x, int y, const rgba& c) {
    std::copy(c.begin(), c.end(), m.ptr<float>(y) + static_cast<std::size_t>(x) * 4);
}

/// The kernels' sampled_color: the texel itself at the same size, else a bilinear read at the
/// corner-aligned position lowered by 0.1 pixel.
rgba sample(const cv::Mat& m, int width, int height, int x, int y) {
    // At equal size nothing is interpolated, so full-resolution images are read texel for texel.
    if (m.cols == width && m.rows == height) return at(m, x, y);
    // The 0.1 is taken off before flooring. For example, a mapped position of 2.05 becomes 1.95,
    // which reads texels 1 and 2 with a weight of 0.95 on texel 2.
    const float sx = test::mapped(x, width, m.cols) - 0.1f, sy = test::mapped(y, height, m.rows) - 0.1f;
    const float u = std::floor(sx), v = std::floor(sy);
    const int iu = static_cast<int>(u), iv = static_cast<int>(v);
    // a and b lie in [0, 1) because floor was taken on the same values.
    const float a = sx - u, b = sy - v;
    const rgba c00 = at(m, iu, iv), c10 = at(m, iu + 1, iv), c01 = at(m, iu, iv + 1), c11 = at(m, iu + 1, iv + 1);
    rgba out{};
    for (std::size_t k = 0; k < 4; ++k) {
        const float top = c00[k] + (c10[k] - c00[k]) * a, bottom = c01[k] + (c11[k] - c01[k]) * a;
        out[k] = top + (bottom - top) * b;
    }
    return out;
}

/// A new image of `size` filled pixel by pixel, rows in parallel.
template <typename F>
cv::Mat per_pixel(const cv::Size& size, F f) {
    cv::Mat out(size, CV_32FC4);
    // f is called from several threads at once, so it must not write any shared state. Each row is
    // written by only one thread.
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (int x = 0; x < size.width; ++x) put(out, x, y, f(x, y));
    });
    return out;
}

cv::Mat resized(const cv::Mat& m, const cv::Size& size, int interpolation) {
    // The clone means the caller gets its own buffer even when no resize is needed, so it can
    // change the result without touching the input.
    if (m.size() == size) return m.clone();
    cv::Mat out;
    cv::resize(m, out, size, 0, 0, interpolation);
    return out;
}

/// A Gaussian of one channel as the GPU blurs do it: radii above 17 on a grid halved as often.
void gaussian_channel(cv::Mat& plane, float radius, float sigma_per_radius, bool fast_blur_taps) {
    // Written as a negation so that a NaN radius also leaves the plane unchanged, as zero or a
    // negative radius does.
    if (!(radius > 0.0f)) return;
    float scale = 1.0f;
    float r = fast_blur_taps ? radius / std::numbers::sqrt2_v<float> : radius;
    // For example, radius 60 without fast taps halves to 30 and then to 15, giving scale 4. The
    // blur then runs at a quarter of the size with r = 15 and sigma = 7.5.
    while (r > 17.0f) {
        r *= 0.5f;
        scale *= 2.0f;
    }
    const float sigma = sigma_per_radius * r;
    // Continuing that example: fast taps off gives ceil(8.5) = 9, so 35 taps. With fast taps,
    // radius 60 first becomes about 42.4, then 21.2 and 10.6 at scale 4, so ceil gives 11 and 43
    // taps.
    int taps =
        fast_blur_taps ? 4 * static_cast<int>(std::ceil(r)) - 1 : (4 * static_cast<int>(std::ceil(sigma + 1.0f)) - 1);
    taps |= 1;
    const cv::Size full = plane.size();
    // The downsampled size is never below one pixel. When there is no downsampling, work shares
    // plane's data, so the blur below writes into plane directly.
    cv::Mat work = scale > 1.0f
                       ? resized(plane,
                                 cv::Size(std::max(1, static_cast<int>(static_cast<float>(full.width) / scale)),
                                          std::max(1, static_cast<int>(static_cast<float>(full.height) / scale))),
                                 cv::INTER_AREA)
                       : plane;
    cv::GaussianBlur(work, work, cv::Size(taps, taps), sigma, sigma, cv::BORDER_REPLICATE);
    // The blurred grid goes back to full size bilinearly.
    plane = scale > 1.0f ? resized(work, full, cv::INTER_LINEAR) : work;
}

/// FastBlur: every channel, sigma 2a / 3 with a = radius / sqrt 2.
cv::Mat fast_blur(const cv::Mat& m, float radius) {
    // The image is cloned so the input stays unchanged. All four channels are blurred together as
    // one CV_32FC4 image.
    cv::Mat out = m.clone();
    gaussian_channel(out, radius, 2.0f / 3.0f, true);
    return out;
}

/// GaussianBlur: per-channel radii, sigma r / 2, optionally in the log-linear encoding
/// 2^(v slope - 1) of the channels whose slope is not 0.
cv::Mat gaussian_blur(const cv::Mat& m, const std::array<float, 4>& radius, const std::array<float, 4>& slope) {
    std::vector<cv::Mat> planes;
    cv::split(m, planes);
    for (std::size_t c = 0; c < 4; ++c) {
        // A channel with no positive radius is neither blurred nor encoded, and it is copied
        // through as it was.
        if (!(radius[c] > 0.0f)) continue;
        cv::Mat& p = planes[c];
        if (slope[c] != 0.0f) {
            // The decode below inverts this. For example, with slope 12.75, v = 0.2 becomes 2^1.55
            // ≈ 2.93, and decoding gives back 0.2. The average is taken over exponentials, which
            // bright values dominate.
            p.forEach<float>([&](float& v, const int*) { v = std::exp2(v * slope[c] - 1.0f); });
        }
        gaussian_channel(p, radius[c], 0.5f, false);
        if (slope[c] != 0.0f) {
            p.forEach<float>([&](float& v, const int*) { v = (std::log2(v) + 1.0f) / slope[c]; });
        }
    }
    cv::Mat out;
    cv::merge(planes, out);
    return out;
}

cv::Mat morphology(const cv::Mat& m, int size, bool dilate) {
    // A square element with side 2 * size + 1. Size 1 gives 3 x 3, and size 0 gives 1 x 1, which
    // leaves the image unchanged.
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * size + 1, 2 * size + 1));
    cv::Mat out;
    if (dilate)
        cv::dilate(m, out, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    else
        cv::erode(m, out, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    return out;
}

/// EdgesDetector: pre-blur, squared luma gradients of a 3 x 3 neighbourhood `radius` pixels
/// apart, smoothing blur.
cv::Mat edges(const cv::Mat& m, const EdgesDetector::Options& o) {
    // The pre-blur radius falls as details rise: details 1 gives radius 1, and details 0 gives
    // radius 16.
    const cv::Mat blurred = fast_blur(m, (1.0f - o.details) * 15.0f + 1.0f);
    const int r = static_cast<int>(std::lround(o.radius));
    const cv::Mat map = per_pixel(m.size(), [&](int x, int y) {
        const auto l = [&](int dx, int dy) { return look::luma(at(blurred, x + dx * r, y + dy * r)); };
        const float luma = look::luma(at(m, x, y));
        // Whenever luma² ≤ 1 the exponential is at least 1 and clamps to 1, so only brighter
        // pixels are weakened. For example, luma 1.5 gives exp(-1.25) ≈ 0.29.
        const float mask = look::clamp01(std::exp(1.0f - luma * luma));
        // vd is the row below minus the row above, and hd (next line) is the right column minus
        // the left one, each summed over three taps.
        const float vd = l(-1, 1) + l(0, 1) + l(1, 1) - l(-1, -1) - l(0, -1) - l(1, -1);
        const float hd = l(1, -1) + l(1, 0) + l(1, 1) - l(-1, -1) - l(-1, 0) - l(-1, 1);
        const float ex = hd * hd * o.edge_strength * mask, ey = vd * vd * o.edge_strength * mask;
        float z = ex * ey;
        // w keeps the raw product, while z snaps to 1 above 0.02.
        const float w = z;
        if (z > 0.02f) z = 1.0f;
        // Tripling after the clamp saturates any value above 1/3 to 1.
        return rgba{look::clamp01(look::clamp01(ex) * 3.0f), look::clamp01(look::clamp01(ey) * 3.0f),
                    look::clamp01(look::clamp01(z) * 3.0f), look::clamp01(look::clamp01(w) * 3.0f)};
    });
    return fast_blur(map, o.blur_radius);
}

// ---------------------------------------------------------------------------------------------
// The CPU equivalents of the effects.

TextureDesc frame_desc(const cv::Mat& frame) {
    TextureDesc desc;
    desc.width = static_cast<std::uint64_t>(frame.cols);
    desc.height = static_cast<std::uint64_t>(frame.rows);
    return desc;
}

cv::Mat cpu_ca_reduction(const cv::Mat& frame, const State& state) {
    // The kernel's own settings supply the working size and radii, so both sides work on the same
    // grid.
    const auto s = CAReductionKernel::settings(state, frame_desc(frame));
    const cv::Size working(static_cast<int>(s.working.width), static_cast<int>(s.working.height));
    const cv::Mat reduced = resized(frame, working, cv::INTER_LINEAR);
    const float d = s.blur_radius;
    const cv::Mat highlights = gaussian_blur(reduced, {d, d, d, 0.0f}, {12.75f, 12.75f, 12.75f, 0.0f});
    const cv::Mat edge_map = edges(reduced, {1.0f, 2.0f, 3.0f, 4.0f});
    cv::Mat path = per_pixel(working, [&](int x, int y) {
        return look::ca_overlay(at(reduced, x, y), at(edge_map, x, y), at(highlights, x, y), s.amount, s.details);
    });
    // A 3 x 3 dilation widens the fringe path by one working pixel on each side.
    path = morphology(path, 1, true);
    // The chroma average along rows and columns: a box over a* and b*.
    cv::Mat lab = per_pixel(working, [&](int x, int y) {
        const rgba c = at(reduced, x, y);
        return look::with_alpha(test::rgb_to_lab(look::rgb_of(c)), c[3]);
    });
    // An average_size of 3, for example, gives a 7 x 7 box.
    const int taps = 2 * static_cast<int>(s.average_size) + 1;
    cv::Mat averaged;
    cv::blur(lab, averaged, cv::Size(taps, taps), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    const cv::Mat average = per_pixel(working, [&](int x, int y) {
        const rgba l = at(lab, x, y), a = at(averaged, x, y);
        // Lightness stays the pixel's own, and only a* and b* come from the box average.
        return look::with_alpha(test::lab_to_rgb({l[0], a[1], a[2]}), l[3]);
    });
    return per_pixel(frame.size(), [&](int x, int y) {
        return look::ca_reduction(at(frame, x, y), sample(path, frame.cols, frame.rows, x, y),
                                  sample(average, frame.cols, frame.rows, x, y));
    });
}

cv::Mat cpu_halation(const cv::Mat& frame, const State& state) {
    const auto& h = state.halation_options;
    const auto s = HalationKernel::settings(state, frame_desc(frame), nullptr);
    const cv::Size working(static_cast<int>(s.working.width), static_cast<int>(s.working.height));
    const float low = interpolate_range(h.exposure.low), high = interpolate_range(h.exposure.high);
    // p scales the red and green encoding slopes used in both blurs below.
    const float p = 1.0f + s.power;
    const cv::Mat resampled = resized(frame, working, cv::INTER_LINEAR);
    cv::Mat mask =
        per_pixel(working, [&](int x, int y) { return look::halation_mask(at(resampled, x, y), low, high); });
    mask = morphology(mask, static_cast<int>(s.dilation), true);
    // Blue and alpha have slope 0, so when their radius is positive they are blurred linearly and
    // not encoded.
    mask = gaussian_blur(mask, s.radius, {6.35f * p, 4.35f * p, 0.0f, 0.0f});
    cv::Mat spread =
        per_pixel(working, [&](int x, int y) { return look::halation_contrast(at(resampled, x, y), low); });
    spread = gaussian_blur(spread, s.radius, {6.35f * p, 4.35f * p, 0.0f, 0.0f});
    // The second blur runs on the already spread image, with gentler slopes.
    spread = gaussian_blur(spread, s.second_radius, {3.35f, 2.35f, 0.0f, 0.0f});
    // No smoothness: the working copy is the frame resampled bicubically.
    const cv::Mat copy = resized(frame, working, cv::INTER_CUBIC);
    const look::LayerArgs args{h.mask_view.mode, interpolate_range(h.opacity), interpolate_range(h.global_diffusion),
                               s.scattering_amp, interpolate_range(h.blue_compensation)};
    return per_pixel(frame.size(), [&](int x, int y) {
        return look::halation_layer(at(frame, x, y), sample(copy, frame.cols, frame.rows, x, y),
                                    sample(spread, frame.cols, frame.rows, x, y),
                                    sample(mask, frame.cols, frame.rows, x, y), args);
    });
}

cv::Mat cpu_bloom(const cv::Mat& frame, const State& state, bool mask_view) {
    const auto& b = state.bloom_options;
    const auto s = FilmBloomKernel::settings(state, frame_desc(frame), nullptr);
    const cv::Size working(static_cast<int>(s.working.width), static_cast<int>(s.working.height));
    // Bloom reduces with area averaging, while halation above reduces bilinearly.
    const cv::Mat resampled = resized(frame, working, cv::INTER_AREA);
    const cv::Mat edge_map = edges(resampled, s.edges);
    const auto& e = s.emitter;
    const cv::Mat threshold = per_pixel(working, [&](int x, int y) {
        return look::glow_upper_threshold(at(resampled, x, y), e.upper_threshold, e.falloff);
    });
    const cv::Mat inverse =
        fast_blur(per_pixel(working, [&](int x, int y) { return look::glow_reversed(at(threshold, x, y), true); }),
                  e.inverse_mask_radius);
    const cv::Mat softened = fast_blur(threshold, e.diffusion_radius);
    const cv::Mat light = per_pixel(working, [&](int x, int y) {
        return look::glow_blend_inverse(look::glow_brightness(at(softened, x, y), e.brightness * 2.5f),
                                        at(inverse, x, y));
    });
    const cv::Mat masked =
        per_pixel(working, [&](int x, int y) { return look::glow_mask_blend(at(light, x, y), at(edge_map, x, y)); });
    const cv::Mat blurred = fast_blur(masked, s.spread_radius);
    const look::BlenderArgs args{mask_view, interpolate_range(b.lights_mask_level), interpolate_range(b.impact),
                                 interpolate_range(b.saturation)};
    return per_pixel(frame.size(), [&](int x, int y) {
        return look::glow_blender(sample(blurred, frame.cols, frame.rows, x, y), at(frame, x, y),
                                  sample(light, frame.cols, frame.rows, x, y), args);
    });
}

cv::Mat cpu_halation_bloom(const cv::Mat& frame, const State& state) {
    const cv::Mat halation = cpu_halation(frame, state);
    // The bloom is made with mask_view on, as the mixer takes it.
    const cv::Mat bloom = cpu_bloom(frame, state, true);
    return per_pixel(frame.size(), [&](int x, int y) {
        return look::halation_bloom_mix(at(frame, x, y), at(bloom, x, y), at(halation, x, y),
                                        {true, true, false, false});
    });
}

// ---------------------------------------------------------------------------------------------
// Frames, States and the runs.

enum Effect { ca_reduction, halation, bloom, halation_bloom };

State effect_state(Effect effect) {
    State state;
    state.input.ca_reduction.enabled = effect == ca_reduction;
    state.input.ca_reduction.amount.value = 100.0f;
    state.halation_options.enabled = effect == halation || effect == halation_bloom;
    state.bloom_options.enabled = effect == bloom || effect == halation_bloom;
    return state;
}

/// The test card (with lateral colour fringes for the reduction), made once per effect.
const std::vector<float>& frame(Effect effect) {
    // At most two frames are kept, keyed by whether they are fringed. References stay valid
    // because map nodes do not move.
    static std::map<bool, std::vector<float>> frames;
    const bool fringed = effect == ca_reduction;
    auto& pixels = frames[fringed];
    if (pixels.empty()) {
        const auto card = test::high_contrast_card(frame_width, frame_height);
        pixels = fringed ? test::with_lateral_fringes(card).pixels : card.pixels;
    }
    return pixels;
}

cv::Mat frame_mat(Effect effect) {
    // The Mat wraps the cached pixels without copying them. The const_cast is needed only for the
    // Mat constructor, and the CPU paths only read from the image.
    return cv::Mat(frame_height, frame_width, CV_32FC4, const_cast<float*>(frame(effect).data()));
}

cv::Mat cpu_effect(Effect effect) {
    const cv::Mat input = frame_mat(effect);
    const State state = effect_state(effect);
    switch (effect) {
    case ca_reduction:
        return cpu_ca_reduction(input, state);
    case halation:
        return cpu_halation(input, state);
    case bloom:
        return cpu_bloom(input, state, false);
    default:
        return cpu_halation_bloom(input, state);
    }
}

std::unique_ptr<Kernel> gpu_effect(Effect effect) {
    const State state = effect_state(effect);
    // The last pass of each waits for the device, so a run is timed until the queue is done.
    switch (effect) {
    case ca_reduction:
        // No textures are bound at construction: they are passed on each call to process_textures.
        return std::make_unique<CAReductionKernel>(bench_queue(), state, nullptr, nullptr, true, "");
    case halation:
        return std::make_unique<HalationKernel>(bench_queue(), state, nullptr, nullptr, true, "");
    case bloom:
        return std::make_unique<FilmBloomKernel>(bench_queue(), state, nullptr, nullptr, true, "");
    default:
        return std::make_unique<HalationBloomMixer>(bench_queue(), state, nullptr, nullptr, true, "");
    }
}

std::shared_ptr<TextureHolder> frame_texture(const float* pixels) {
    TextureDesc desc;
    desc.width = frame_width;
    desc.height = frame_height;
    return TextureHolder::Make(bench_queue(), desc, pixels);
}

double mean_difference(const std::vector<float>& a, const cv::Mat& b) {
    double sum = 0.0;
    const float* q = b.ptr<float>(0);
    // This needs b to be continuous with as many floats as a. Alpha is compared along with colour.
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(static_cast<double>(a[i]) - q[i]);
    return sum / static_cast<double>(a.size());
}

constexpr std::int64_t frame_bytes = static_cast<std::int64_t>(frame_width) * frame_height * 16;

void BM_gpu(benchmark::State& state, Effect effect) {
    const auto source = frame_texture(frame(effect).data());
    // A null pixel pointer gives a destination with no initial contents, which the kernel then
    // fills.
    const auto destination = frame_texture(nullptr);
    auto kernel = gpu_effect(effect);
    // This single run provides the picture that is checked and also warms the kernel before
    // timing.
    kernel->process_textures(source, destination);
    std::vector<float> out;
    if (destination->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    const double difference = mean_difference(out, cpu_effect(effect));
    state.counters["mean_difference_to_cpu"] = difference;
    // Written as a negation so that a NaN difference also skips the benchmark.
    if (!(difference < agreement_tolerance)) {
        state.SkipWithError("the kernel and its CPU equivalent disagree");
        return;
    }
    for (auto _ : state) kernel->process_textures(source, destination);
    // Counts one read and one write of 16-byte pixels per frame.
    state.SetBytesProcessed(state.iterations() * frame_bytes * 2);
}

void BM_cpu(benchmark::State& state, Effect effect) {
    for (auto _ : state) {
        const cv::Mat out = cpu_effect(effect);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(state.iterations() * frame_bytes * 2);
}

// Reports milliseconds of wall time, which includes waiting for the device.
#define UHD ->Unit(benchmark::kMillisecond)->UseRealTime()
// Three iterations each, because a UHD CPU run of these effects takes a long time.
BENCHMARK_CAPTURE(BM_gpu, ca_reduction, ca_reduction) UHD->Iterations(3);
BENCHMARK_CAPTURE(BM_cpu, ca_reduction, ca_reduction) UHD->Iterations(3);
BENCHMARK_CAPTURE(BM_gpu, halation, halation) UHD->Iterations(3);
BENCHMARK_CAPTURE(BM_cpu, halation, halation) UHD->Iterations(3);
BENCHMARK_CAPTURE(BM_gpu, bloom, bloom) UHD->Iterations(3);
BENCHMARK_CAPTURE(BM_cpu, bloom, bloom) UHD->Iterations(3);
BENCHMARK_CAPTURE(BM_gpu, halation_and_bloom, halation_bloom) UHD->Iterations(3);
BENCHMARK_CAPTURE(BM_cpu, halation_and_bloom, halation_bloom) UHD->Iterations(3);

} // namespace
} // namespace korvell::bench
