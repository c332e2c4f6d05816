// First use of a kernel: building the program from source (cold cache) against loading the
// cached binary (warm cache).
#include "bench/gpu/GpuBench.h"
#include "gpu/opencl/ClHelper.h"
#include "gpu/opencl/ProgramCache.h"
#include "core/StringHash.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace korvell::bench {
namespace {

struct ProgramFixture {
    ProgramFixture() {
        device = opencl::clHelper::all_devices().front()->clDeviceID;
        cl_int status = CL_SUCCESS;
        context = opencl::context_handle(clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status));
        load_embedded_kernel_source(source);
        folder = std::string(KORVELL_GPU_BENCH_CACHE) + "/first-use";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    ~ProgramFixture() { std::filesystem::remove_all(folder); }

    /// Loads or builds the program and makes one kernel from it; false when something failed.
    bool first_use(const std::string& text, std::uint64_t key, bool expect_cached) {
        const auto built = opencl::load_or_build_program(context.get(), device, text, key, folder, "", "kernel_korvell_pass");
        cl_int status = CL_SUCCESS;
        const opencl::kernel_handle kernel(clCreateKernel(built.program.get(), "kernel_korvell_pass", &status));
        return status == CL_SUCCESS && built.from_cache == expect_cached;
    }

    cl_device_id device = nullptr;
    opencl::context_handle context;
    std::string source;
    std::string folder;
};

void BM_first_kernel_cold_cache(benchmark::State& state) {
    ProgramFixture fixture;
    // Salted per run: PoCL's cache outlives the process.
    const std::string salt = std::to_string(std::random_device()());
    int round = 0;
    for (auto _ : state) {
        // A new program each round (a comment would not do: PoCL hashes the preprocessed text), so
        // that neither our cache nor PoCL's has seen it.
        const std::string text =
            fixture.source + "\n__constant int korvell_bench_round_" + salt + " = " + std::to_string(round++) + ";\n";
        if (!fixture.first_use(text, string_hash(text), false)) state.SkipWithError("cold build failed");
    }
}

void BM_first_kernel_warm_cache(benchmark::State& state) {
    ProgramFixture fixture;
    const std::uint64_t key = string_hash(fixture.source);
    if (!fixture.first_use(fixture.source, key, false)) {
        state.SkipWithError("priming the cache failed");
        return;
    }
    for (auto _ : state)
        if (!fixture.first_use(fixture.source, key, true)) state.SkipWithError("warm load failed");
}

BENCHMARK(BM_first_kernel_cold_cache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_first_kernel_warm_cache)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace korvell::bench
