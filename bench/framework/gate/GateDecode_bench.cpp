// Decoding one gate picture of each size into a float texture (what the gate cache does for a
// new variant) against OpenCV's PNG decoding alone, the floor of that path.
#include "bench/gpu/GpuBench.h"
#include "framework/gate/GateImageLists.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureInput.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cmath>

namespace korvell::bench {
namespace {

struct gate_picture {
    const char* name;
    std::size_t gate;
    gate_list list;
};

// Every size the gate lists hold: the four scan sizes and the strip sizes.
constexpr gate_picture pictures[] = {
    {"super35_4096x2254", 4, gate_list::neat_normal},
    {"super16_4420x2254", 2, gate_list::neat_normal},
    {"widescreen_4096x1654", 5, gate_list::neat_normal},
    {"panavision_8400x2808", 6, gate_list::neat_normal},
    {"super8_strip_1077x2254", 0, gate_list::negative_perforation},
    {"16mm_strip_663x2254", 1, gate_list::negative_perforation},
    {"super35_strip_791x2254", 4, gate_list::negative_perforation},
};

const std::vector<std::uint8_t>& png_of(const benchmark::State& state) {
    const gate_picture& picture = pictures[state.range(0)];
    return gate_image_list(picture.gate, picture.list)[0];
}

/// The float texture of one picture matches OpenCV's decoding, divided by 256 (BGRA to RGBA).
bool decodings_agree(const std::vector<std::uint8_t>& png) {
    TextureInput input(bench_queue(), TextureDesc::PixelFormat::float32);
    if (input.load(png)) return false;
    std::vector<float> texture;
    if (input.get_texture()->get_contents_vector(texture)) return false;
    const cv::Mat reference = cv::imdecode(png, cv::IMREAD_UNCHANGED);
    if (texture.size() != reference.total() * 4) return false;
    const int order[4] = {2, 1, 0, 3};
    for (std::size_t p = 0; p < reference.total(); ++p)
        for (int c = 0; c < 4; ++c)
            if (texture[p * 4 + c] != reference.data[p * 4 + order[c]] / 256.0f) return false;
    return true;
}

void set_counters(benchmark::State& state, const std::vector<std::uint8_t>& png) {
    state.SetLabel(pictures[state.range(0)].name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

void BM_imdecode(benchmark::State& state) {
    const auto& png = png_of(state);
    for (auto _ : state) {
        cv::Mat decoded = cv::imdecode(png, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(decoded.data);
    }
    set_counters(state, png);
}

/// Decoding, conversion to float and the upload; the texture is made with its contents, so the
/// load returns when the device holds them.
void BM_texture_input_load(benchmark::State& state) {
    const auto& png = png_of(state);
    if (!decodings_agree(png)) {
        state.SkipWithError("the texture differs from OpenCV's decoding");
        return;
    }
    for (auto _ : state) {
        TextureInput input(bench_queue(), TextureDesc::PixelFormat::float32);
        if (input.load(png)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(input.get_texture().get());
    }
    set_counters(state, png);
}

BENCHMARK(BM_imdecode)->DenseRange(0, std::size(pictures) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_texture_input_load)->DenseRange(0, std::size(pictures) - 1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvell::bench
