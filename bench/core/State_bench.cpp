// Every kernel keeps a copy of the State per frame: copying one must stay far below a frame's
// budget. The reference is memcpy of the same number of bytes (what a plain-data record costs).
#include "core/State.h"
#include "core/StateJson.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

using korvell::State;

void check_copy(const State& copy, const State& source) {
    // Checks only four parts of the State: damage types, overscan, input space id and grain
    // options. It is a spot check that a copy is faithful, not a full equality test.
    if (copy.film_damage.get_damage_types() != source.film_damage.get_damage_types() ||
        !(copy.overscan == source.overscan) || copy.input.space.id != source.input.space.id ||
        !(copy.grain_options == source.grain_options))
        throw std::runtime_error("State copy differs from its source");
}

void BM_MemcpyStateBytes(benchmark::State& bench) {
    auto source = std::make_unique<unsigned char[]>(sizeof(State));
    auto target = std::make_unique<unsigned char[]>(sizeof(State));
    // Filling the source touches its memory before timing. These buffers are raw bytes the size of
    // a State; no State is ever built in them.
    std::memset(source.get(), 1, sizeof(State));
    for (auto _ : bench) {
        std::memcpy(target.get(), source.get(), sizeof(State));
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(sizeof(State)));
    // Reports sizeof(State) itself, so the copy benchmarks can be read against the record's size.
    bench.counters["bytes"] = sizeof(State);
}
BENCHMARK(BM_MemcpyStateBytes);

void BM_CopyConstructDefaultState(benchmark::State& bench) {
    const State& source = korvell::default_state();
    // The copy is checked once, before timing, so the check is not part of the measured cost.
    check_copy(State(source), source);
    for (auto _ : bench) {
        State copy(source);
        benchmark::DoNotOptimize(&copy);
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(sizeof(State)));
}
BENCHMARK(BM_CopyConstructDefaultState);

void BM_CopyAssignDefaultState(benchmark::State& bench) {
    const State& source = korvell::default_state();
    State target;
    // The target already holds a copy before the loop, so the loop times assignment over a
    // populated State, not over a default one.
    target = source;
    check_copy(target, source);
    for (auto _ : bench) {
        target = source;
        benchmark::DoNotOptimize(&target);
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(sizeof(State)));
}
BENCHMARK(BM_CopyAssignDefaultState);

/// Several render threads copying the one default State at once (the locked records are the
/// only shared writes: their recursive mutexes).
void BM_CopyDefaultStateThreads(benchmark::State& bench) {
    const State& source = korvell::default_state();
    for (auto _ : bench) {
        // Each thread copies into its own local State. Only the shared source is read by every
        // thread.
        State copy(source);
        benchmark::DoNotOptimize(&copy);
    }
}
BENCHMARK(BM_CopyDefaultStateThreads)->Threads(1)->Threads(4);

void BM_WriteDefaultStateJson(benchmark::State& bench) {
    const State& source = korvell::default_state();
    std::size_t bytes = 0;
    for (auto _ : bench) {
        std::ostringstream stream;
        {
            cereal::JSONOutputArchive archive(stream);
            archive(cereal::make_nvp("state", source));
        }
        bytes = stream.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    // The counter holds the size of the last iteration's output. Every iteration writes the same
    // State, so all sizes are equal.
    bench.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteDefaultStateJson);

} // namespace
