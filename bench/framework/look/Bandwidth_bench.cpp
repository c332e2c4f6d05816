// The floors the film-look benchmarks of this program compare against: the pass kernel (one read
// and one write of the frame on the device) and memcpy of the frame's bytes.
#include "bench/framework/look/LookBench.h"
#include "gpu/runtime/PassKernel.h"

#include <cstring>

namespace korvell::bench {
namespace {

void BM_look_pass_kernel(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    void* queue = bench_queue();
    const auto frame = make_look_textures(queue, width, height);
    PassKernel pass(queue, frame.source, frame.destination, true, "");
    pass.process();
    std::vector<float> out;
    if (frame.destination->get_contents_vector(out) || out != look_frame(width, height)) {
        state.SkipWithError("pass result differs from the frame");
        return;
    }
    for (auto _ : state) pass.process();
    set_frame_bytes(state, width, height);
}

void BM_look_memcpy(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0)), height = static_cast<std::size_t>(state.range(1));
    const auto& frame = look_frame(width, height);
    std::vector<float> out(frame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), frame.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
    }
    set_frame_bytes(state, width, height);
}

BENCHMARK(BM_look_memcpy)->Apply(frame_sizes);
BENCHMARK(BM_look_pass_kernel)->Apply(frame_sizes);

} // namespace
} // namespace korvell::bench
