// Loading a LUT picture into a texture against OpenCV's decoding of the same bytes (the floor of
// the decoder), and refusing a picture that the square-LUT layout rejects against decoding it.
#include "bench/gpu/GpuBench.h"
#include "gpu/luts/CLutSquareInput.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <vector>

namespace korvell::bench {
namespace {

using bytes = std::vector<std::uint8_t>;

/// A 512 x 512 16-bit picture (a square LUT of 64 entries per axis) with distinct values.
const bytes& lut_png() {
    static const bytes png = [] {
        cv::Mat picture(512, 512, CV_16UC3);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                picture.at<cv::Vec3w>(y, x) = cv::Vec3w(static_cast<std::uint16_t>(x * 128), static_cast<std::uint16_t>(y * 128),
                                                         static_cast<std::uint16_t>((x + y) * 64));
        bytes encoded;
        cv::imencode(".png", picture, encoded);
        return encoded;
    }();
    return png;
}

/// A picture of 6192 x 3078 pixels, no square: the size of a damaged LUT seen in a profile file.
const bytes& oversized_png() {
    static const bytes png = [] {
        bytes encoded;
        cv::imencode(".png", cv::Mat(3078, 6192, CV_8UC3, cv::Scalar(1, 2, 3)), encoded);
        return encoded;
    }();
    return png;
}

void BM_imdecode_lut_png(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cv::imdecode(lut_png(), cv::IMREAD_UNCHANGED));
}
BENCHMARK(BM_imdecode_lut_png)->Unit(benchmark::kMicrosecond);

void BM_square_lut_load(benchmark::State& state) {
    CLutSquareInput input(bench_queue());
    {
        // The texture holds what the decoder gives, scaled to floats, before anything is timed.
        const cv::Mat decoded = cv::imdecode(lut_png(), cv::IMREAD_UNCHANGED);
        if (input.load(lut_png())) return state.SkipWithError("load failed");
        std::vector<float> texels(512 * 512 * 4);
        if (input.get_texture()->get_contents(texels.data(), texels.size() * sizeof(float)))
            return state.SkipWithError("the texture cannot be read");
        for (int i : {0, 1234, 512 * 512 - 1}) {
            const cv::Vec3w bgr = decoded.at<cv::Vec3w>(i / 512, i % 512);
            if (texels[static_cast<std::size_t>(i) * 4] != bgr[2] / 65536.0f ||
                texels[static_cast<std::size_t>(i) * 4 + 2] != bgr[0] / 65536.0f)
                return state.SkipWithError("the texture does not hold the decoded picture");
        }
    }
    // The input waits until the upload has finished.
    for (auto _ : state)
        if (input.load(lut_png())) state.SkipWithError("load failed");
}
BENCHMARK(BM_square_lut_load)->Unit(benchmark::kMicrosecond);

void BM_imdecode_oversized_png(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cv::imdecode(oversized_png(), cv::IMREAD_UNCHANGED));
}
BENCHMARK(BM_imdecode_oversized_png)->Unit(benchmark::kMillisecond);

void BM_square_lut_refuses_oversized_png(benchmark::State& state) {
    CLutSquareInput input(bench_queue());
    for (auto _ : state)
        if (input.load(oversized_png()).value() != 300) state.SkipWithError("not refused by the layout");
}
BENCHMARK(BM_square_lut_refuses_oversized_png)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvell::bench
