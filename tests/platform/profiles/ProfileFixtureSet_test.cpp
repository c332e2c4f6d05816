/*
 * Checks the shared profile fixtures end to end. It writes the set under a temporary root and
 * reads each valid .clut and .mlut file back to the exact LUT images it was built from. It expects
 * every broken variant to fail to read. It then opens the film, print and camera storages over the
 * same root to see the records the fixture registered. Paths in the set are relative, so the root
 * is prefixed at each use.
 */
#include "platform/camera/ProfileStorage.h"
#include "platform/film/ProfileStorage.h"
#include "platform/print/ProfileStorage.h"
#include "platform/profiles/ProfileFileReader.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace korvell::platform {
namespace {

// The fixture set other tests build on reads back the way it claims to.
TEST(ProfileFixtureSet, ValidFilesReadAndBrokenOnesFail) {
    test::TempDir root;
    test::ScopedEnv no_test_mode("KORVELL_TEST_MODE_PROFILES", std::nullopt);
    const auto set = test::write_profile_fixture_set(root.str());

    const auto identity = read_clut_file(root.str() + set.valid_cameras[0], profile_key(), root.str() + set.camera_cache, false);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->lut, test::identity_lut_png(2));
    const auto three = read_mlut_file(root.str() + set.valid_films[0], profile_key(), root.str() + set.film_cache, false);
    ASSERT_TRUE(three);
    // three.mlut was written with identity, inverted, identity, so this also checks that the LUT
    // order survives the read.
    EXPECT_EQ(three->luts, (std::vector<std::vector<std::uint8_t>>{test::identity_lut_png(2), test::inverted_lut_png(2),
                                                                  test::identity_lut_png(2)}));
    for (const auto& path : set.broken_cameras) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(read_clut_file(root.str() + path, profile_key(), root.str() + set.camera_cache, false));
    }
    for (const auto& path : set.broken_films) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(read_mlut_file(root.str() + path, profile_key(), root.str() + set.film_cache, false));
    }

    film::ProfileStorage films(root.str(), true);
    // valid_films lists three before one, yet the ids come back as one, three.
    EXPECT_EQ(films.get_profile_ids(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(films.get_profile("three")->local_path, set.valid_films[0]);
    // The fixture writes each film record into the print database as well, so prints also hold
    // two.
    EXPECT_EQ(print::ProfileStorage(root.str(), true).get_profile_ids().size(), 2u);
    camera::ProfileStorage cameras(root.str(), true);
    // The fixture gives each of its two camera profiles a format_id equal to its own id, so the
    // single model it inserts has two formats.
    EXPECT_EQ(cameras.get_formats("arri", "alexa").size(), 2u);
    EXPECT_EQ(cameras.get_profile("inverted")->local_path, set.valid_cameras[1]);

    // A writable film storage at start-up fills the expand values from the files.
    film::ProfileStorage writable(root.str(), false);
    EXPECT_EQ(writable.get_profile("three")->expand_mode, 2);
    EXPECT_EQ(writable.get_profile("three")->expand_impact, 0.5f);
}

} // namespace
} // namespace korvell::platform
