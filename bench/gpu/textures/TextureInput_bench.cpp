// Loading a LUT picture into a texture against OpenCV's decoding of the same bytes (the floor of
// the decoder), and refusing a picture that the square-LUT layout rejects, or whose one strip
// cannot hold its pixels, against decoding it.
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

/// The largest LUT picture worth having, 4096 x 4096 16-bit RGB (256 entries per axis), as OpenCV
/// writes it with LZW: 4096 strips of one row, each read from the header before decoding.
const bytes& lut_tiff() {
    static const bytes tiff = [] {
        cv::Mat picture(4096, 4096, CV_16UC3);
        for (int y = 0; y < 4096; ++y)
            for (int x = 0; x < 4096; ++x)
                picture.at<cv::Vec3w>(y, x) = cv::Vec3w(static_cast<std::uint16_t>(x * 16), static_cast<std::uint16_t>(y * 16),
                                                         static_cast<std::uint16_t>((x + y) * 8));
        bytes encoded;
        cv::imencode(".tiff", picture, encoded, {cv::IMWRITE_TIFF_COMPRESSION, 5});
        return encoded;
    }();
    return tiff;
}

/// A 4096 x 4096 8-bit RGB TIFF whose one Deflate strip holds 16 bytes: OpenCV skips the 8-bit
/// strips that fail and decodes it as black.
const bytes& damaged_lut_tiff() {
    static const bytes tiff = [] {
        bytes file{'I', 'I', 42, 0, 8, 0, 0, 0};
        const auto put = [&](std::uint32_t value, int count) {
            for (int i = 0; i < count; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        // (tag, type, count, value): SHORTs sit in the first two value bytes.
        const std::uint32_t fields[][4] = {{256, 4, 1, 4096}, {257, 4, 1, 4096}, {258, 3, 1, 8}, {259, 3, 1, 8},
                                           {262, 3, 1, 2},    {273, 4, 1, 0},    {277, 3, 1, 3}, {279, 4, 1, 16}};
        const std::uint32_t strip = 8 + 2 + 12 * std::size(fields) + 4;
        put(std::size(fields), 2);
        for (const auto& [tag, type, count, value] : fields) {
            put(tag, 2);
            put(type, 2);
            put(count, 4);
            put(tag == 273 ? strip : value, 4);
        }
        put(0, 4);
        file.insert(file.end(), 16, 0);
        return file;
    }();
    return tiff;
}

void BM_imdecode_lut_png(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cv::imdecode(lut_png(), cv::IMREAD_UNCHANGED));
}
BENCHMARK(BM_imdecode_lut_png)->Unit(benchmark::kMicrosecond);

/// Loads a 16-bit square LUT picture of `side` x `side`; nothing when the texture holds what the
/// decoder gives, scaled to floats, else what went wrong.
const char* load_checked(CLutSquareInput& input, const bytes& picture, int side) {
    const cv::Mat decoded = cv::imdecode(picture, cv::IMREAD_UNCHANGED);
    if (input.load(picture)) return "load failed";
    std::vector<float> texels(static_cast<std::size_t>(side) * side * 4);
    if (input.get_texture()->get_contents(texels.data(), texels.size() * sizeof(float)))
        return "the texture cannot be read";
    for (int i : {0, side * side / 3 + 7, side * side - 1}) {
        const cv::Vec3w bgr = decoded.at<cv::Vec3w>(i / side, i % side);
        if (texels[static_cast<std::size_t>(i) * 4] != bgr[2] / 65536.0f ||
            texels[static_cast<std::size_t>(i) * 4 + 2] != bgr[0] / 65536.0f)
            return "the texture does not hold the decoded picture";
    }
    return nullptr;
}

void BM_square_lut_load(benchmark::State& state) {
    CLutSquareInput input(bench_queue());
    if (const char* error = load_checked(input, lut_png(), 512)) return state.SkipWithError(error);
    // The input waits until the upload has finished.
    for (auto _ : state)
        if (input.load(lut_png())) state.SkipWithError("load failed");
}
BENCHMARK(BM_square_lut_load)->Unit(benchmark::kMicrosecond);

void BM_imdecode_lut_tiff(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cv::imdecode(lut_tiff(), cv::IMREAD_UNCHANGED));
}
BENCHMARK(BM_imdecode_lut_tiff)->Unit(benchmark::kMillisecond);

void BM_square_lut_load_tiff(benchmark::State& state) {
    CLutSquareInput input(bench_queue());
    if (const char* error = load_checked(input, lut_tiff(), 4096)) return state.SkipWithError(error);
    for (auto _ : state)
        if (input.load(lut_tiff())) state.SkipWithError("load failed");
}
BENCHMARK(BM_square_lut_load_tiff)->Unit(benchmark::kMillisecond);

void BM_imdecode_damaged_lut_tiff(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cv::imdecode(damaged_lut_tiff(), cv::IMREAD_UNCHANGED));
}
BENCHMARK(BM_imdecode_damaged_lut_tiff)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_square_lut_refuses_damaged_lut_tiff(benchmark::State& state) {
    CLutSquareInput input(bench_queue());
    for (auto _ : state)
        if (input.load(damaged_lut_tiff()).value() != 400) state.SkipWithError("not refused");
}
BENCHMARK(BM_square_lut_refuses_damaged_lut_tiff)->Unit(benchmark::kMicrosecond);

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
