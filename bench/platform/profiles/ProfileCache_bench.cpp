// A profile request served from the cache against the first load of the same profile (read, decode
// and convert three 64-entry LUTs on the queue), with the file-existence check every request
// makes as the floor of a hit.
#include "platform/profiles/ProfileCache.h"

#include "bench/gpu/GpuBench.h"
#include "core/FileHelpers.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

namespace korvell::platform {
namespace {

struct cache_fixture {
    test::TempDir dir;
    std::string path = dir / "film.mlut";
    std::string cache_dir = dir / "cache";
    FilmProfileCache cache;
    SpaceDescriptor space;

    cache_fixture() {
        std::filesystem::create_directory(cache_dir);
        // 512 x 512 pictures: the 64-entry cubes of real film profiles.
        test::write_mlut_file(path, {{"nsid", "bench"}},
                              {test::identity_lut_png(8), test::inverted_lut_png(8), test::identity_lut_png(8)},
                              profile_key());
        // A load and a hit agree before anything is timed: the same complete object.
        const auto loaded = get();
        if (!loaded || !loaded->get_clut(0) || !loaded->get_clut(2) || loaded->get_clut(0)->get_lut_size() != 64 ||
            get() != loaded)
            throw std::runtime_error("film profile fixture does not load");
    }
    std::shared_ptr<FilmProfile> get() {
        return film_profile_cache_get(cache, bench::bench_queue(), path, cache_dir, profile_key(), space, 2);
    }
};

cache_fixture& fixture() {
    static cache_fixture instance;
    return instance;
}

void BM_FilmProfileFirstLoad(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        profile_cache_clear(f.cache);
        // The LUT conversion waits for the queue, so the time includes the device work.
        benchmark::DoNotOptimize(f.get());
    }
}
BENCHMARK(BM_FilmProfileFirstLoad)->Unit(benchmark::kMillisecond);

void BM_FilmProfileCachedHit(benchmark::State& state) {
    auto& f = fixture();
    f.get();
    for (auto _ : state) benchmark::DoNotOptimize(f.get());
}
BENCHMARK(BM_FilmProfileCachedHit)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(4);

void BM_FileExistenceFloor(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(check_file_access(f.path, 0));
}
BENCHMARK(BM_FileExistenceFloor)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvell::platform
