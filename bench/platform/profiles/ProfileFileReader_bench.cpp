// First read of a three-LUT film profile (XMP parse, base64, decipher, cache write) against a
// read from its cache, with reading the file's bytes as the floor.
#include "platform/profiles/ProfileFileReader.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

namespace korvell::platform {
namespace {

namespace fs = std::filesystem;

// luts keeps the three pictures as written. The setup check compares both reads against them.
struct film_fixture {
    test::TempDir dir;
    std::string path = dir / "film.mlut";
    std::string cache = dir / "cache";
    std::vector<std::vector<std::uint8_t>> luts;

    film_fixture() {
        // The cache directory must exist before any read that writes into it.
        fs::create_directory(cache);
        // 512 x 512 pictures: the 64-entry cubes of real film profiles.
        luts = {test::identity_lut_png(8), test::inverted_lut_png(8), test::identity_lut_png(8)};
        // The file holds two metadata pairs and three LUT pictures, written with profile_key();
        // every read below passes that same key.
        test::write_mlut_file(path, {{"nsid", "bench"}, {"nsexpandImpact", "0.5"}}, luts, profile_key());
        // Outputs agree before anything is timed: parsed and cached reads give the same LUTs.
        const auto parsed = read_mlut_file(path, profile_key(), cache, true);
        // The first read passes true and this one passes false. The setup throws unless both
        // return the three LUTs equal to the ones written.
        const auto cached = read_mlut_file(path, profile_key(), cache, false);
        if (!parsed || !cached || parsed->luts != luts || cached->luts != luts)
            throw std::runtime_error("film profile fixture does not read back");
    }
    // Removes each top-level entry of the cache directory but keeps the directory, so the next
    // read can write into it again.
    void clear_cache() const {
        for (const auto& entry : fs::directory_iterator(cache)) fs::remove(entry.path());
    }
};

film_fixture& fixture() {
    static film_fixture instance;
    return instance;
}

void BM_ReadFileBytes(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(test::read_file(f.path));
    // The byte count comes from the file's size on disk, read once after the loop and multiplied
    // by the iteration count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(f.path)));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMicrosecond);

void BM_MlutFirstRead(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        // Clearing happens with the timer paused, so each timed read finds an empty cache.
        state.PauseTiming();
        f.clear_cache();
        state.ResumeTiming();
        auto file = read_mlut_file(f.path, profile_key(), f.cache, false);
        if (!file || file->luts.size() != 3) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(file);
    }
}
BENCHMARK(BM_MlutFirstRead)->Unit(benchmark::kMicrosecond);

void BM_MlutParseWithoutCache(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        // This overload takes no cache directory, so each iteration times the parse alone.
        auto file = read_mlut_file(f.path, profile_key());
        if (!file || file->luts.size() != 3) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(file);
    }
}
BENCHMARK(BM_MlutParseWithoutCache)->Unit(benchmark::kMicrosecond);

void BM_MlutCachedRead(benchmark::State& state) {
    const auto& f = fixture();
    // One untimed read before the loop, since the shared fixture may hold an empty cache after
    // earlier benchmarks.
    if (!read_mlut_file(f.path, profile_key(), f.cache, false)) state.SkipWithError("cache not written");
    for (auto _ : state) {
        auto file = read_mlut_file(f.path, profile_key(), f.cache, false);
        if (!file || file->luts.size() != 3) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(file);
    }
}
BENCHMARK(BM_MlutCachedRead)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvell::platform
