// Listing 1,000 film profiles, as the effect panel does (the list, then one record per entry),
// against a bare SELECT of the identifiers on an open connection as the floor.
#include "platform/film/ProfileStorage.h"
#include "platform/sqlite/Connection.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace korvell::platform::film {
namespace {

// Every benchmark checks against this count, and the fixture throws during setup if the reopened
// storage lists any other number of identifiers.
constexpr int profile_count = 1000;

// Holds the filled catalogue. The directory is declared before the storage, so it is built first
// and destroyed after the storage that reads it.
struct catalogue_fixture {
    test::TempDir dir;
    std::unique_ptr<ProfileStorage> storage;

    catalogue_fixture() {
        // The writer is a separate storage object opened with false; the storage that is timed is
        // opened with true on the same directory once every record is written.
        ProfileStorage writer(dir.str(), false);
        for (int i = 0; i < profile_count; ++i) {
            char id[32];
            // With zero padding the identifiers run from profile-0000 to profile-0999. They are
            // all distinct, and text order matches numeric order.
            std::snprintf(id, sizeof id, "profile-%04d", i);
            // A true result from update_profile counts as a failed write.
            if (writer.update_profile(test::film_record(id, 1), false)) throw std::runtime_error("fill failed");
        }
        storage = std::make_unique<ProfileStorage>(dir.str(), true);
        if (storage->get_profile_ids().size() != profile_count) throw std::runtime_error("list is incomplete");
    }
};

catalogue_fixture& fixture() {
    // This function-local static is built on the first call and shared by all three benchmarks.
    // Every benchmark calls it before its loop, so the fill is never timed.
    static catalogue_fixture instance;
    return instance;
}

void BM_SelectIdsOnOpenConnection(benchmark::State& state) {
    auto& f = fixture();
    // The connection is opened once outside the loop, so each iteration times only the prepare,
    // the steps and the string copies.
    auto connection = sqlite::Connection::Open(f.storage->get_path(), sqlite::Connection::Mode::read_only);
    for (auto _ : state) {
        auto statement = connection.prepare("SELECT id FROM profiles ORDER BY id");
        std::vector<std::string> ids;
        while (statement.step()) ids.push_back(statement.column_text(0));
        if (ids.size() != profile_count) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_SelectIdsOnOpenConnection)->Unit(benchmark::kMicrosecond);

void BM_GetProfileIds(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto ids = f.storage->get_profile_ids();
        if (ids.size() != profile_count) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_GetProfileIds)->Unit(benchmark::kMicrosecond);

void BM_ListAndFetchEveryProfile(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::size_t found = 0;
        // One iteration makes one list call and then a get_profile call per identifier, 1,000 in
        // all. has_value counts only the identifiers that give back a record.
        for (const auto& id : f.storage->get_profile_ids()) found += f.storage->get_profile(id).has_value();
        if (found != profile_count) state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ListAndFetchEveryProfile)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvell::platform::film
