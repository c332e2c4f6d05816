/*
 * Runs the camera and film profile caches on real GPU queues against a fixture container of
 * profile files. Two requests get the same shared object when they agree on path, queue, space
 * type and id, and option, even if the space caption differs; otherwise they get distinct objects.
 * A failed request returns null, logs and stores nothing. A file deleted after a success gives
 * null but keeps its entry. Clearing makes the next request read the file again, while objects
 * already handed out keep working. Concurrent requests, also during clearing, must share one
 * object per queue and hand out only complete profiles.
 */
#include "platform/profiles/ProfileCache.h"

#include "platform/profiles/ProfileKey.h"
#include "tests/gpu/GpuTest.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace korvell::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

/// A second queue of the same device, lent by the device cache for the whole test program.
void* second_queue() {
    // Built once per program by the static initializer; it is null when no device is listed, which
    // tests check before use.
    static void* queue = [] {
        auto& cache = gpu_device_cache_instance();
        const auto devices = cache.get_default_device_list();
        // Taken from the process-wide device cache, so the queue stays alive for the whole test
        // program.
        return devices.empty() ? nullptr : cache.get_command_queue(get_device_id(devices.front()));
    }();
    return queue;
}

/// The red channel of a LUT's first entry: about 0 for the identity, about 1 for the inverted LUT.
float first_red(const std::shared_ptr<CLut>& lut) {
    // -1 stands for a missing LUT or an empty read-back.
    if (!lut) return -1.0f;
    const auto pixels = test::download(lut->get_texture());
    return pixels.empty() ? -1.0f : pixels[0];
}

/// A filled user container and a fresh pair of caches per test.
struct ProfileCacheTest : test::GpuTest {
    TempDir dir;
    // Members initialise in declaration order: dir must exist before root is derived from it and
    // before the fixture files are written into root.
    std::string root = dir / "container";
    // Holds paths relative to root for valid and broken files and for the cache folders, which the
    // helpers below join to root.
    test::profile_fixture_set set = test::write_profile_fixture_set(root);
    CameraProfileCache cameras;
    FilmProfileCache films;
    SpaceDescriptor space;

    std::string camera_path(std::size_t i = 0) const { return root + set.valid_cameras[i]; }
    std::string film_path(std::size_t i = 0) const { return root + set.valid_films[i]; }

    // Defaults to the fixture's queue, an empty space and option 2, with the fixture's cache
    // folder and the profile key.
    std::shared_ptr<CameraProfile> camera(const std::string& path, const void* on = queue(),
                                          const SpaceDescriptor& in = {}, std::int32_t option = 2) {
        return camera_profile_cache_get(cameras, on, path, root + set.camera_cache, profile_key(), in, option);
    }
    std::shared_ptr<FilmProfile> film(const std::string& path, const void* on = queue(), const SpaceDescriptor& in = {},
                                      std::int32_t option = 2) {
        return film_profile_cache_get(films, on, path, root + set.film_cache, profile_key(), in, option);
    }
};

TEST_F(ProfileCacheTest, SameRequestGivesTheSameObject) {
    const auto first = camera(camera_path());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->get_clut());
    EXPECT_EQ(first->get_clut()->get_lut_type(), CLut::Type::lut_3d);
    EXPECT_EQ(first->get_clut()->get_lut_size(), 4u); // level-2 square picture: 4 entries per axis
    EXPECT_EQ(first->get_command_queue(), queue());
    EXPECT_EQ(first->get_option(), 2);
    // shared_ptr equality compares addresses, so a cache hit must return the stored object itself.
    EXPECT_EQ(camera(camera_path()), first);

    const auto film_profile = film(film_path());
    ASSERT_TRUE(film_profile);
    EXPECT_EQ(film(film_path()), film_profile);
    // size counts entries, one per distinct request.
    EXPECT_EQ(cameras.size(), 1u);
    EXPECT_EQ(films.size(), 1u);
}

TEST_F(ProfileCacheTest, EveryPartOfTheRequestTellsProfilesApart) {
    ASSERT_NE(second_queue(), nullptr);
    SpaceDescriptor other_type = space;
    other_type.type = KRVL_Camera;
    SpaceDescriptor other_id = space;
    other_id.id = "aces_cct";
    SpaceDescriptor other_name = space;
    other_name.name = "Another caption";

    struct request_case {
        const char* name;
        std::string path;
        const void* queue;
        SpaceDescriptor space;
        std::int32_t option;
        bool same;
    };
    const request_case cases[] = {
        {"identical request", camera_path(), queue(), space, 2, true},
        {"caption only differs", camera_path(), queue(), other_name, 2, true},
        {"other file", camera_path(1), queue(), space, 2, false},
        {"other queue", camera_path(), second_queue(), space, 2, false},
        {"other space type", camera_path(), queue(), other_type, 2, false},
        {"other space id", camera_path(), queue(), other_id, 2, false},
        {"other option", camera_path(), queue(), space, 3, false},
        // 100000 x type 30 + option 2 equals option 3000002: a sum of the parts would collide.
        {"type and option that a sum mixes up", camera_path(), queue(), space, 2 + 100000 * KRVL_Camera, false},
    };
    const auto base = camera(camera_path());
    ASSERT_TRUE(base);
    // Same file, queue and option as base but with space type KRVL_Camera, kept for the collision
    // check at the end.
    const auto swapped = camera(camera_path(), queue(), other_type, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto profile = camera(c.path, c.queue, c.space, c.option);
        ASSERT_TRUE(profile);
        // Every request stays cached once made, so each case is compared with base alone.
        EXPECT_EQ(profile == base, c.same);
        EXPECT_EQ(profile->get_command_queue(), c.queue);
    }
    // An option that holds the type times 100000 plus 2 must not reuse the entry made for type
    // KRVL_Camera with option 2.
    EXPECT_NE(camera(camera_path(), queue(), space, 2 + 100000 * KRVL_Camera), swapped);
}

TEST_F(ProfileCacheTest, TwoQueuesGiveTwoObjectsOfBothKinds) {
    ASSERT_NE(second_queue(), nullptr);
    const auto camera_a = camera(camera_path(), queue());
    const auto camera_b = camera(camera_path(), second_queue());
    const auto film_a = film(film_path(), queue());
    const auto film_b = film(film_path(), second_queue());
    ASSERT_TRUE(camera_a && camera_b && film_a && film_b);
    EXPECT_NE(camera_a, camera_b);
    EXPECT_NE(film_a, film_b);
    EXPECT_EQ(camera_b->get_command_queue(), second_queue());
    EXPECT_EQ(film_b->get_command_queue(), second_queue());
    EXPECT_NE(camera_a->get_clut(), camera_b->get_clut());
}

TEST_F(ProfileCacheTest, NewQueueAfterAFreedOneNeverGetsItsProfile) {
    // Queues of a private device cache are freed with it; the next cache's queues may be given
    // the same addresses by the allocator. Every profile handed out must be on the asking queue.
    std::set<const void*> seen;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Each round builds a private device cache and destroys it at the round's end, freeing its
        // queues while the profile caches still hold entries keyed on them.
        gpu_device_cache pool;
        const auto devices = pool.get_default_device_list();
        ASSERT_FALSE(devices.empty());
        void* fresh = pool.get_command_queue(get_device_id(devices.front()));
        ASSERT_NE(fresh, nullptr);
        // A failed insert means this queue's address was seen in an earlier round.
        EXPECT_TRUE(seen.insert(fresh).second) << "a cached profile's queue was freed and its address reused";
        const auto camera_profile = camera(camera_path(), fresh);
        const auto film_profile = film(film_path(), fresh);
        ASSERT_TRUE(camera_profile && film_profile);
        EXPECT_EQ(camera_profile->get_command_queue(), fresh);
        EXPECT_EQ(film_profile->get_command_queue(), fresh);
        // One new camera entry per round: entries for freed queues stay in the cache.
        EXPECT_EQ(cameras.size(), static_cast<std::size_t>(round + 1));
    }
}

TEST_F(ProfileCacheTest, DeletedFileGivesNothingButKeepsTheEntry) {
    ASSERT_TRUE(camera(camera_path()));
    ASSERT_TRUE(film(film_path()));
    fs::remove(camera_path());
    fs::remove(film_path());
    const test::LogWatch log;
    // The request looks for the file again, finds it missing, returns null and logs, yet the entry
    // stays, so size remains 1.
    EXPECT_FALSE(camera(camera_path()));
    EXPECT_FALSE(film(film_path()));
    EXPECT_EQ(cameras.size(), 1u);
    EXPECT_EQ(films.size(), 1u);
    const auto text = log.new_text();
    // The logged line carries this exact prefix followed by the full path.
    EXPECT_NE(text.find(" **********  Camera Profile Cache error: file " + camera_path() + " not found"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" **********  Film Profile Cache error: file " + film_path() + " not found"), std::string::npos)
        << text;
}

TEST_F(ProfileCacheTest, ClearReadsTheFileAgain) {
    // No cache folder, so that the rewritten file is read rather than the cache files.
    const std::string path = dir / "changing.clut";
    test::write_clut_file(path, {{"nsid", "changing"}}, test::identity_lut_png(2), profile_key());
    // An empty cache folder argument, as the comment above requires, so each miss reads the file
    // itself.
    auto get = [&] { return camera_profile_cache_get(cameras, queue(), path, {}, profile_key(), space, 2); };
    const auto before = get();
    ASSERT_TRUE(before);
    EXPECT_LT(first_red(before->get_clut()), 0.1f);

    test::write_clut_file(path, {{"nsid", "changing"}}, test::inverted_lut_png(2), profile_key());
    // A hit returns the cached object without looking at the changed file.
    EXPECT_EQ(get(), before);
    profile_cache_clear(cameras);
    EXPECT_EQ(cameras.size(), 0u);
    const auto after = get();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_GT(first_red(after->get_clut()), 0.9f);
    // Kernels that still hold the old profile keep a working LUT.
    EXPECT_LT(first_red(before->get_clut()), 0.1f);
}

TEST_F(ProfileCacheTest, FilmReloadAfterClearIsLogged) {
    {
        const test::LogWatch log;
        ASSERT_TRUE(film(film_path()));
        ASSERT_TRUE(film(film_path()));
        const auto text = log.new_text();
        // The first load logs this line with the fixture's cache folder. The second request is
        // served from memory and adds nothing, so find and rfind agree.
        const std::string line = " **********  Film Profile Cache load: three: " + film_path() +
                                 " from cache dir: " + root + set.film_cache;
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find(line), text.rfind(line)) << "a cached profile was read again";
    }
    profile_cache_clear(films);
    const test::LogWatch log;
    EXPECT_TRUE(film(film_path()));
    // After clearing, the next request loads the file again and logs the load again.
    EXPECT_NE(log.new_text().find("Film Profile Cache load: three"), std::string::npos);
}

TEST_F(ProfileCacheTest, FailuresGiveNothingAndStoreNothing) {
    struct failure_case {
        const char* name;
        std::string path;
        bool film;
        std::string logged; ///< empty: no log line at all
    };
    std::vector<failure_case> cases = {
        {"empty camera path", "", false, ""},
        {"empty film path", "", true, ""},
        {"missing camera", root + "/LUTs/camera/none.clut", false, "Camera Profile Cache error: file "},
        {"missing film", root + "/LUTs/film/none.mlut", true, "Film Profile Cache error: file "},
    };
    // Each broken fixture file must fail with a logged error of its own kind.
    for (const auto& path : set.broken_cameras)
        cases.push_back({"broken camera", root + path, false, "Camera Profile Cache error: "});
    for (const auto& path : set.broken_films)
        cases.push_back({"broken film", root + path, true, "Film Profile Cache error: "});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.path);
        const test::LogWatch log;
        const bool found = c.film ? static_cast<bool>(film(c.path)) : static_cast<bool>(camera(c.path));
        EXPECT_FALSE(found);
        const auto text = log.new_text();
        if (c.logged.empty())
            EXPECT_EQ(text, "");
        else
            EXPECT_NE(text.find(" **********  " + c.logged), std::string::npos) << text;
    }
    // No failing request, of either kind, leaves an entry.
    EXPECT_EQ(cameras.size(), 0u);
    EXPECT_EQ(films.size(), 0u);
}

TEST_F(ProfileCacheTest, UndecodableLutIsLoggedAndRetried) {
    const test::bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    const std::string camera_file = dir / "junk.clut";
    const std::string film_file = dir / "junk.mlut";
    test::write_clut_file(camera_file, {{"nsid", "junk"}}, junk, profile_key());
    // The film file has a valid picture first and junk second, and the whole request still fails.
    test::write_mlut_file(film_file, {{"nsid", "junk"}}, {test::identity_lut_png(2), junk}, profile_key());
    auto get_camera = [&] { return camera_profile_cache_get(cameras, queue(), camera_file, {}, profile_key(), space, 2); };
    auto get_film = [&] { return film_profile_cache_get(films, queue(), film_file, {}, profile_key(), space, 2); };

    const test::LogWatch log;
    EXPECT_FALSE(get_camera());
    EXPECT_FALSE(get_film());
    const auto text = log.new_text();
    EXPECT_NE(text.find("Camera Profile Cache error: "), std::string::npos) << text;
    EXPECT_NE(text.find("Film Profile Cache error: "), std::string::npos) << text;
    EXPECT_EQ(cameras.size(), 0u);
    EXPECT_EQ(films.size(), 0u);

    // Repaired files are picked up at the next request: nothing of the failure was kept.
    test::write_clut_file(camera_file, {{"nsid", "junk"}}, test::identity_lut_png(2), profile_key());
    test::write_mlut_file(film_file, {{"nsid", "junk"}}, {test::identity_lut_png(2), test::inverted_lut_png(2)},
                          profile_key());
    const auto camera_profile = get_camera();
    const auto film_profile = get_film();
    ASSERT_TRUE(camera_profile && film_profile);
    EXPECT_TRUE(camera_profile->get_clut());
    // Slot 1 now holds the inverted picture, which shows that the repaired file was read.
    EXPECT_TRUE(film_profile->get_clut(1));
}

TEST_F(ProfileCacheTest, ConcurrentRequestsShareOneObjectPerQueue) {
    ASSERT_NE(second_queue(), nullptr);
    constexpr int thread_count = 8;
    constexpr int rounds = 20;
    // Results are kept per lane: even threads use the fixture's queue, odd threads the second
    // queue.
    std::vector<std::shared_ptr<CameraProfile>> camera_seen[2];
    std::vector<std::shared_ptr<FilmProfile>> film_seen[2];
    std::mutex seen_lock;
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < thread_count; ++t)
            threads.emplace_back([&, t] {
                const int lane = t % 2;
                const void* on = lane ? second_queue() : queue();
                for (int i = 0; i < rounds; ++i) {
                    auto c = camera(camera_path(), on);
                    auto f = film(film_path(), on);
                    // The failure count is atomic because threads update it outside the lock.
                    if (!c || !f || !f->get_clut(0) || c->get_command_queue() != on) ++failures;
                    // The result vectors are shared by all threads, so every push happens under
                    // the mutex.
                    std::lock_guard guard(seen_lock);
                    camera_seen[lane].push_back(std::move(c));
                    film_seen[lane].push_back(std::move(f));
                }
            });
    }
    // The jthreads joined when the scope above ended, so every result is in place here.
    EXPECT_EQ(failures.load(), 0);
    for (int lane = 0; lane < 2; ++lane) {
        SCOPED_TRACE(lane);
        // Four threads per lane make 20 requests each, and all 80 results must be one object.
        EXPECT_EQ(std::set(camera_seen[lane].begin(), camera_seen[lane].end()).size(), 1u);
        EXPECT_EQ(std::set(film_seen[lane].begin(), film_seen[lane].end()).size(), 1u);
    }
    EXPECT_NE(camera_seen[0].front(), camera_seen[1].front());
    // Exactly one entry per queue in each cache.
    EXPECT_EQ(cameras.size(), 2u);
    EXPECT_EQ(films.size(), 2u);
}

TEST_F(ProfileCacheTest, ConcurrentRequestsWhileClearing) {
    std::atomic<bool> done{false};
    std::mutex seen_lock;
    std::vector<std::shared_ptr<CameraProfile>> camera_seen;
    std::vector<std::shared_ptr<FilmProfile>> film_seen;
    {
        // Clears both caches in a loop until done is set.
        std::jthread clearer([&] {
            while (!done) {
                profile_cache_clear(cameras);
                profile_cache_clear(films);
                std::this_thread::yield();
            }
        });
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 10; ++i) {
                    auto c = camera(camera_path(1));
                    auto f = film(film_path(1));
                    std::lock_guard guard(seen_lock);
                    camera_seen.push_back(std::move(c));
                    film_seen.push_back(std::move(f));
                }
            });
        // The workers are joined before done is set, so clearing runs through every request; the
        // clearer joins at the scope's end.
        for (auto& thread : threads) thread.join();
        done = true;
    }
    // Every profile handed out is complete, also those whose entry was cleared meanwhile. Read
    // back on this thread only: a texture's read-back is not meant for several threads at once.
    ASSERT_EQ(camera_seen.size(), 40u);
    for (std::size_t i = 0; i < camera_seen.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(camera_seen[i] && film_seen[i]);
        // Above 0.9 means the first entry is present and filled, the value these fixture files
        // give, even for profiles whose entry was cleared while they were handed out.
        EXPECT_GT(first_red(camera_seen[i]->get_clut()), 0.9f);
        EXPECT_GT(first_red(film_seen[i]->get_clut(0)), 0.9f);
    }
}

TEST_F(ProfileCacheTest, ProcessCachesAreClearedTogether) {
    // Process-wide caches returned by reference, with the same address on every call.
    auto& process_cameras = camera_profile_cache_instance();
    auto& process_films = film_profile_cache_instance();
    EXPECT_EQ(&process_cameras, &camera_profile_cache_instance());
    ASSERT_TRUE(camera_profile_cache_get(process_cameras, queue(), camera_path(), {}, profile_key(), space, 2));
    ASSERT_TRUE(film_profile_cache_get(process_films, queue(), film_path(), {}, profile_key(), space, 2));
    EXPECT_EQ(process_cameras.size(), 1u);
    EXPECT_EQ(process_films.size(), 1u);
    // clear_profile_caches empties both process-wide caches at once.
    clear_profile_caches();
    EXPECT_EQ(process_cameras.size(), 0u);
    EXPECT_EQ(process_films.size(), 0u);
}

} // namespace
} // namespace korvell::platform
