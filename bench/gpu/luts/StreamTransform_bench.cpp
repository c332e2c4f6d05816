// A 64^3 cube LUT applied to Full HD and UHD frames by the stream colour-space kernel, with images
// and with buffers, against a multi-threaded CPU trilinear lookup over cv::parallel_for_. The
// floors are BM_pass_kernel (the same read and write without the lookup) and BM_memcpy_copy.
#include "bench/gpu/GpuBench.h"
#include "core/states/SpaceDescriptor.h"
#include "gpu/luts/CLutCubeInput.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/TextureHolder.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvell::bench {
namespace {

// Entries per axis: the table holds 64^3 RGBA float entries, 262144 x 16 bytes = 4 MiB, uploaded
// once to the GPU and read in full by the CPU reference.
constexpr std::size_t lut_size = 64;

/// A curved look, so the trilinear weights matter: (r^2, sqrt(g), (r + b) / 2).
const std::vector<float>& look_lut() {
    // Built once on first call and shared, so the GPU upload and the CPU reference read the very
    // same table.
    static const std::vector<float> data = [] {
        std::vector<float> d;
        d.reserve(lut_size * lut_size * lut_size * 4);
        const float step = 1.0f / static_cast<float>(lut_size - 1);
        // Red varies fastest, then green, then blue: entry (r, g, b) sits at ((b N + g) N + r) 4,
        // the order that cpu_lookup's `at` reads back.
        for (std::size_t b = 0; b < lut_size; ++b)
            for (std::size_t g = 0; g < lut_size; ++g)
                for (std::size_t r = 0; r < lut_size; ++r) {
                    const float rv = static_cast<float>(r) * step, gv = static_cast<float>(g) * step,
                                bv = static_cast<float>(b) * step;
                    d.insert(d.end(), {rv * rv, std::sqrt(gv), 0.5f * (rv + bv), 1.0f});
                }
        return d;
    }();
    return data;
}

/// Trilinear lookup with entry i at input i / (N - 1), as the kernel reads texel centres.
void cpu_lookup(const float* in, float* out, const float* lut) {
    constexpr int n = static_cast<int>(lut_size);
    float pos[3];
    int i0[3];
    float f[3];
    for (int k = 0; k < 3; ++k) {
        // Example: 0.5 gives pos 31.5, i0 31 and f 0.5; 1.0 gives pos 63, and clamping i0 to 62
        // with f 1 keeps the upper corner i0 + 1 = 63 inside the table.
        pos[k] = std::clamp(in[k], 0.0f, 1.0f) * static_cast<float>(n - 1);
        i0[k] = std::min(static_cast<int>(pos[k]), n - 2);
        f[k] = pos[k] - static_cast<float>(i0[k]);
    }
    const auto at = [&](int r, int g, int b, int c) {
        return lut[((static_cast<std::size_t>(b) * n + static_cast<std::size_t>(g)) * n + static_cast<std::size_t>(r)) * 4 +
                   static_cast<std::size_t>(c)];
    };
    for (int c = 0; c < 3; ++c) {
        float v = 0.0f;
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of the corner picks the low or high neighbour on one axis; the eight
            // weights sum to 1, so a constant table is returned unchanged.
            const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
            const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
            v += w * at(i0[0] + dr, i0[1] + dg, i0[2] + db, c);
        }
        out[c] = v;
    }
    // Alpha passes through untouched; only the three colour channels are looked up.
    out[3] = in[3];
}

void cpu_apply(const std::vector<float>& frame, std::size_t frame_width, std::size_t frame_height,
               std::vector<float>& out) {
    const float* lut = look_lut().data();
    // Rows are split across threads and each row writes only its own pixels, so the threads share
    // nothing they write; `out` must already be the size of the frame.
    cv::parallel_for_(cv::Range(0, static_cast<int>(frame_height)), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (std::size_t x = 0; x < frame_width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * frame_width + x) * 4;
                cpu_lookup(&frame[at], &out[at], lut);
            }
    });
}

void BM_stream_transform_lut3d(benchmark::State& state) {
    const StorageArgument storage(state, 0);
    const auto frame_width = static_cast<std::size_t>(state.range(1));
    const auto frame_height = static_cast<std::size_t>(state.range(2));
    const auto pixels = colour_frame(frame_width, frame_height);
    void* queue = bench_queue();
    TextureDesc desc;
    desc.width = frame_width;
    desc.height = frame_height;
    const struct {
        std::shared_ptr<TextureHolder> source;
        std::shared_ptr<TextureHolder> destination;
    } frame{TextureHolder::Make(queue, desc, pixels.data()), TextureHolder::Make(queue, desc)};
    CLutCubeInput lut(queue);
    // A true result means the upload failed, and the benchmark stops before any kernel is made.
    if (lut.load_lut(look_lut(), lut_size)) {
        state.SkipWithError("LUT upload failed");
        return;
    }
    const KRVL_GammaParameters gamma{};
    const KRVL_LogParameters log{};
    const std::int32_t direction = 1; // inverse: the LUT read at the colour itself
    const CommandEncoder::float4x4 identity(arma::fill::eye);
    Kernel kernel(queue, "kernel_stream_transform_ext", frame.source, frame.destination, true, "");
    // The handler binds the table and its parameters to arguments 2 to 10; it captures the locals
    // by reference, and they are declared before the kernel, so they outlive it.
    kernel.encode_handler = [&](CommandEncoder& encoder) {
        encoder.set(lut.get_texture(), 2);
        encoder.set(&gamma, sizeof(gamma), 3);
        encoder.set(&log, sizeof(log), 4);
        encoder.set(identity, 5);
        encoder.set(identity, 6);
        encoder.set(&direction, sizeof(direction), 7);
        encoder.set(true, 8);
        encoder.set(false, 9);
        encoder.set(1.0f, 10);
        return CommandEncoder::Size{};
    };
    // One run before timing, whose output is checked against the CPU lookup, so a wrong kernel is
    // never timed.
    kernel.process();
    std::vector<float> gpu;
    if (frame.destination->get_contents_vector(gpu)) {
        state.SkipWithError("read failed");
        return;
    }
    std::vector<float> cpu(gpu.size());
    cpu_apply(pixels, frame_width, frame_height, cpu);
    float worst = 0.0f;
    // Every 997th pixel (a stride of 4 x 997 floats) is compared on all four channels, alpha
    // included.
    for (std::size_t i = 0; i < gpu.size(); i += 4 * 997)
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(gpu[i + k] - cpu[i + k]));
    if (worst > 2e-3f) {
        state.SkipWithError("GPU and CPU lookups disagree");
        return;
    }
    for (auto _ : state) kernel.process();
    state.counters["max_error_vs_cpu"] = worst;
    // 16 bytes per RGBA float pixel, read once and written once: a UHD frame counts 3840 x 2160 x
    // 32 = 265,420,800 bytes per iteration, the same as BM_cpu_lut3d.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_width * frame_height * 16 * 2));
}

void BM_cpu_lut3d(benchmark::State& state) {
    const auto frame_width = static_cast<std::size_t>(state.range(0));
    const auto frame_height = static_cast<std::size_t>(state.range(1));
    const auto pixels = colour_frame(frame_width, frame_height);
    std::vector<float> out(pixels.size());
    for (auto _ : state) {
        cpu_apply(pixels, frame_width, frame_height, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_width * frame_height * 16 * 2));
}

// The GPU case takes storage, width, height as arguments 0 to 2; the CPU case below has no
// storage, so its width and height are arguments 0 and 1.
BENCHMARK(BM_stream_transform_lut3d)->Apply(storages_and_frames);
BENCHMARK(BM_cpu_lut3d)->Apply(frames);

} // namespace
} // namespace korvell::bench
