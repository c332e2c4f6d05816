// The overscan of one frame with the default gate at Full HD and UHD, at gate scale 0 and 100, in
// both texture storages: warm (the gate cache holds the frame's pieces), also in place as the
// chain runs it, and cold (the cache emptied before each frame: decoding, fitting and cutting
// included), against the pass kernel and memcpy of this program (GeometricKernels_bench.cpp) and
// an OpenCV CPU equivalent of the warm frame (placing the picture with cv::warpAffine, compositing
// the assembled gate over it and placing the assembled mask). The cache's device memory after ten
// variants of a moving gate, and the textures a warm frame asks the texture pool for and the pool
// has to make new, are reported as counters.
#include "bench/gpu/GpuBench.h"
#include "core/State.h"
#include "core/StringHash.h"
#include "framework/gate/GateGeometry.h"
#include "framework/gate/GateRepository.h"
#include "framework/gate/OverscanAssembler.h"
#include "framework/gate/OverscanKernel.h"
#include "framework/gate/gates_cache.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TexturePool.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace korvell::bench {
namespace {

struct frame_textures {
    std::vector<float> frame;
    std::shared_ptr<TextureHolder> source, destination;

    frame_textures(std::size_t width, std::size_t height) : frame(ramp_frame(width, height)) {
        TextureDesc desc;
        desc.width = width;
        desc.height = height;
        source = TextureHolder::Make(bench_queue(), desc, frame.data());
        destination = TextureHolder::Make(bench_queue(), desc);
    }
};

State overscan_state(float scale, std::int32_t perforation_mode = 0, bool static_gate = true) {
    State state;
    state.overscan.enabled = true;
    state.overscan.scale.value = scale;
    state.overscan.perforation_mode = perforation_mode;
    state.overscan.static_gate = static_gate;
    return state;
}

/// The CPU equivalent's inputs for one frame: where the picture goes and the assembled gate.
struct cpu_frame {
    cv::Mat picture_map, gate_map;
    cv::Mat gate, mask;
};

/// The placement of the overscan kernel for a frame of the default gate, as destination-to-source
/// matrices for cv::warpAffine: the picture moved by (tx, ty) and zoomed, read half a pixel up
/// and left as the gate overlay reads it; the gate image centred, read the same way.
cpu_frame make_cpu_frame(const State& state, int width, int height, const std::shared_ptr<TextureHolder>& frame) {
    const auto definition = gate_repo_instance().get(string_hash(state.overscan.id));
    const overscan_placement placement = place_in_gate(*definition, state.overscan, frame->get_desc());
    const double lz = placement.zoom, tx = placement.shift_x, ty = placement.shift_y;
    const double w = width, h = height;
    // Source pixel of destination pixel g along an axis of n pixels: ((g - 0.5) / (n - 1) - t -
    // 0.5) / lz + 0.5) n - 0.5.
    const double ax = w / ((w - 1) * lz), bx = ((-0.5 / (w - 1) - tx - 0.5) / lz + 0.5) * w - 0.5;
    const double ay = h / ((h - 1) * lz), by = ((-0.5 / (h - 1) - ty - 0.5) / lz + 0.5) * h - 0.5;
    cpu_frame out;
    out.picture_map = (cv::Mat_<double>(2, 3) << ax, 0, bx, 0, ay, by);

    const auto layer = OverscanAssembler(frame, definition, state.overscan).assemble();
    auto image = layer->image;
    const double wg = static_cast<double>(image->get_width()), hg = static_cast<double>(image->get_height());
    std::vector<float> pixels_of_gate, pixels_of_mask;
    image->get_contents_vector(pixels_of_gate);
    layer->mask->get_contents_vector(pixels_of_mask);
    out.gate = cv::Mat(static_cast<int>(hg), static_cast<int>(wg), CV_32FC4, pixels_of_gate.data()).clone();
    out.mask = cv::Mat(static_cast<int>(hg), static_cast<int>(wg), CV_32FC4, pixels_of_mask.data()).clone();
    const double ox = std::trunc((w - wg) * 0.5), oy = std::trunc((h - hg) * 0.5);
    out.gate_map = (cv::Mat_<double>(2, 3) << 1, 0, -ox - 0.5, 0, 1, -oy - 0.5);
    return out;
}

/// The CPU frame: the picture placed, the gate laid over it and the mask placed as the gate.
void cpu_overscan(const cv::Mat& source, const cpu_frame& f, cv::Mat& placed, cv::Mat& gate, cv::Mat& out,
                  cv::Mat& mask) {
    cv::warpAffine(source, placed, f.picture_map, source.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 1));
    cv::warpAffine(f.gate, gate, f.gate_map, source.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    cv::warpAffine(f.mask, mask, f.gate_map, source.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    out.create(source.size(), CV_32FC4);
    cv::parallel_for_(cv::Range(0, source.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* p = placed.ptr<cv::Vec4f>(y);
            const auto* g = gate.ptr<cv::Vec4f>(y);
            auto* o = out.ptr<cv::Vec4f>(y);
            for (int x = 0; x < source.cols; ++x) {
                const float a = g[x][3];
                // The overlay's normal blend keeps colours in [0, 1].
                for (int k = 0; k < 3; ++k) o[x][k] = std::clamp(p[x][k] + (g[x][k] - p[x][k]) * a, 0.0f, 1.0f);
                o[x][3] = 1.0f;
            }
        }
    });
}

/// The largest difference between the kernel's frame and the CPU's over the rows the gate image
/// covers, away from the picture's edges.
float difference_to_cpu(const std::vector<float>& gpu, const cv::Mat& cpu, const cpu_frame& f, int width, int height) {
    const int top = std::max(2, static_cast<int>(-f.gate_map.at<double>(1, 2)) + 2);
    float worst = 0.0f;
    for (int y = top; y < height - top; y += 3)
        for (int x = 8; x < width - 8; x += 3) {
            const float* a = &gpu[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            const auto& b = cpu.at<cv::Vec4f>(y, x);
            for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(a[k] - b[k]));
        }
    return worst;
}

/// Checks the kernel against the CPU equivalent on a deterministic frame (a static gate, no
/// perforations drawn); false after reporting the error.
bool agrees_with_cpu(benchmark::State& state, float scale, float& difference) {
    const int width = static_cast<int>(state.range(2)), height = static_cast<int>(state.range(3));
    frame_textures frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    const State settings = overscan_state(scale, 2);
    OverscanKernel(bench_queue(), settings, frame.source, frame.destination, true, "").process();
    std::vector<float> gpu;
    if (frame.destination->get_contents_vector(gpu)) {
        state.SkipWithError("read failed");
        return false;
    }
    const cv::Mat source(height, width, CV_32FC4, frame.frame.data());
    const cpu_frame f = make_cpu_frame(settings, width, height, frame.source);
    cv::Mat placed, gate, out, mask;
    cpu_overscan(source, f, placed, gate, out, mask);
    difference = difference_to_cpu(gpu, out, f, width, height);
    if (difference > 2e-3f) {
        state.SkipWithError("the kernel and the CPU equivalent disagree");
        return false;
    }
    return true;
}

/// Arguments (scale, storage, width, height).
void set_counters(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * state.range(2) * state.range(3) * 16 * 2);
    state.counters["cache_MB"] = static_cast<double>(gates_cache_instance().memory_size()) / 1e6;
}

/// Runs frames until the gate cache holds every piece a frame can draw: the static gate's variant
/// and each perforation variant fitted to each side piece's size. False when it does not get there.
bool warm_up(OverscanKernel& kernel, const State& settings, const std::shared_ptr<TextureHolder>& frame) {
    kernel.process();
    const auto definition = gate_repo_instance().get(string_hash(settings.overscan.id));
    const auto split =
        gates_cache_instance().get_gate_split(bench_queue(), definition, settings.overscan, frame->get_desc(), false);
    if (!split || !definition->negative_perforation.images) return false;
    const bool one_side_size = split->left->get_width() == split->right->get_width() &&
                               split->left->get_height() == split->right->get_height();
    const std::size_t wanted = 1 + (one_side_size ? 1 : 2) * definition->negative_perforation.images->size();
    // The strips are drawn at random, two a frame: some thirty frames on average.
    for (int i = 0; i < 300 && gates_cache_instance().split_count() < wanted; ++i) kernel.process();
    return gates_cache_instance().split_count() >= wanted;
}

/// A warm frame, from the source into the destination or in place.
void run_warm(benchmark::State& state, bool in_place) {
    const StorageArgument storage(state, 1);
    const float scale = static_cast<float>(state.range(0));
    float difference = 0.0f;
    if (!agrees_with_cpu(state, scale, difference)) return;
    frame_textures frame(static_cast<std::size_t>(state.range(2)), static_cast<std::size_t>(state.range(3)));
    const State settings = overscan_state(scale);
    OverscanKernel kernel(bench_queue(), settings, frame.source, in_place ? frame.source : frame.destination, true,
                          "");
    if (!warm_up(kernel, settings, frame.source)) {
        state.SkipWithError("the gate cache did not get every piece of the frame");
        return;
    }
    const ResourcePoolStats before = texture_pool_instance().stats();
    for (auto _ : state) kernel.process();
    const ResourcePoolStats after = texture_pool_instance().stats();
    const double frames = static_cast<double>(state.iterations());
    state.counters["textures_per_frame"] = static_cast<double>(after.requests - before.requests) / frames;
    state.counters["new_textures_per_frame"] = static_cast<double>(after.allocations - before.allocations) / frames;
    state.counters["max_difference_to_cpu"] = difference;
    set_counters(state);
}

void BM_overscan_warm(benchmark::State& state) { run_warm(state, false); }
void BM_overscan_warm_in_place(benchmark::State& state) { run_warm(state, true); }

void BM_overscan_cold(benchmark::State& state) {
    const StorageArgument storage(state, 1);
    frame_textures frame(static_cast<std::size_t>(state.range(2)), static_cast<std::size_t>(state.range(3)));
    OverscanKernel kernel(bench_queue(), overscan_state(static_cast<float>(state.range(0))), frame.source,
                          frame.destination, true, "");
    kernel.process();
    for (auto _ : state) {
        state.PauseTiming();
        gates_cache_instance().reset();
        state.ResumeTiming();
        kernel.process();
    }
    set_counters(state);
}

/// Arguments (scale, width, height).
void BM_overscan_cpu(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    frame_textures frame(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    const cv::Mat source(height, width, CV_32FC4, frame.frame.data());
    const cpu_frame f = make_cpu_frame(overscan_state(static_cast<float>(state.range(0)), 2), width, height,
                                       frame.source);
    cv::Mat placed, gate, out, mask;
    for (auto _ : state) {
        cpu_overscan(source, f, placed, gate, out, mask);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(state.iterations() * width * height * 16 * 2);
}

/// A moving gate: ten different gate variants (and perforation strips) drawn into an empty cache.
/// Arguments (scale, width, height); the device's own texture storage.
void BM_gate_cache_ten_variants(benchmark::State& state) {
    frame_textures frame(static_cast<std::size_t>(state.range(1)), static_cast<std::size_t>(state.range(2)));
    OverscanKernel kernel(bench_queue(), overscan_state(static_cast<float>(state.range(0)), 0, false), frame.source,
                          frame.destination, true, "");
    std::size_t splits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gates_cache_instance().reset();
        state.ResumeTiming();
        // Until all ten gate variants and ten perforation strips are held (about thirty frames).
        for (int i = 0; i < 100 && gates_cache_instance().split_count() < 20; ++i) kernel.process();
        splits = gates_cache_instance().split_count();
    }
    state.counters["cache_MB"] = static_cast<double>(gates_cache_instance().memory_size()) / 1e6;
    state.counters["splits"] = static_cast<double>(splits);
    gates_cache_instance().reset();
}

void scales_storages_and_frames(benchmark::internal::Benchmark* benchmark) {
    storages_and_frames(benchmark, "scale", {0, 100});
}
void scales_and_frames(benchmark::internal::Benchmark* benchmark) { frames(benchmark, "scale", {0, 100}); }

// The CPU column is the process's (every thread's) CPU time, as for the floors.
BENCHMARK(BM_overscan_warm)->Apply(scales_storages_and_frames)->MeasureProcessCPUTime();
BENCHMARK(BM_overscan_warm_in_place)->Apply(scales_storages_and_frames)->MeasureProcessCPUTime();
BENCHMARK(BM_overscan_cpu)->Apply(scales_and_frames)->MeasureProcessCPUTime();
BENCHMARK(BM_overscan_cold)->Apply(scales_storages_and_frames)->Iterations(4);
BENCHMARK(BM_gate_cache_ten_variants)->Apply(scales_and_frames)->Iterations(1);

} // namespace
} // namespace korvell::bench
