/*
 * Tests User, which takes a base folder from KORVELL_USER_LOCAL, then XDG_DATA_HOME, then
 * HOME/.local/share, and creates <base>/korvell/<container id> as its root when it is constructed.
 * User also gives LUT folder paths below that root and film, print and camera profile storages
 * kept inside it. BaseEnvironment sets or clears all three variables for one scope, so each case
 * controls the lookup completely. The tests cover how paths are derived, which variable wins,
 * relative and unusable bases, roots that cannot be created, the flags that make storages
 * read-only, and reading a fixture set through a read-only container.
 */
#include "platform/User.h"

#include "platform/camera/ProfileStorage.h"
#include "platform/film/ProfileStorage.h"
#include "platform/print/ProfileStorage.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace korvell::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

constexpr const char* plugin_id = "com.korvell.varmont_breath.v7";

/// The three variables that decide the base folder, set for one test.
struct BaseEnvironment {
    // A nullopt value leaves that variable unset for the scope, as the "nothing set" case below
    // relies on.
    ScopedEnv local, xdg, home;
    BaseEnvironment(std::optional<std::string> local_value, std::optional<std::string> xdg_value,
                    std::optional<std::string> home_value)
        : local("KORVELL_USER_LOCAL", std::move(local_value)), xdg("XDG_DATA_HOME", std::move(xdg_value)),
          home("HOME", std::move(home_value)) {}
};

TEST(User, FoldersBelowTheRoot) {
    TempDir dir;
    BaseEnvironment env(dir.str(), std::nullopt, std::nullopt);
    const User user(plugin_id, 12);
    // For example <tmp>/korvell/com.korvell.varmont_breath.v7: the container id is appended
    // unchanged.
    const std::string root = dir.str() + "/korvell/" + plugin_id;

    EXPECT_EQ(user.get_container_id(), plugin_id);
    EXPECT_EQ(user.get_root_path(), root);
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(user.get_flags(), 12u);

    struct folder_case {
        const char* name;
        std::string actual, expected;
    };
    // Passing true yields the path relative to the root, starting at /LUTs, which is the form
    // profile records keep as local_path.
    const folder_case cases[] = {
        {"camera", user.get_camera_luts_path(), root + "/LUTs/camera"},
        {"camera cache", user.get_camera_luts_cache_path(), root + "/LUTs/camera/cache"},
        {"film", user.get_film_luts_path(), root + "/LUTs/film"},
        {"film cache", user.get_film_luts_cache_path(), root + "/LUTs/film/cache"},
        {"print", user.get_print_luts_path(), root + "/LUTs/print"},
        {"print cache", user.get_print_luts_cache_path(), root + "/LUTs/print/cache"},
        {"camera relative", user.get_camera_luts_path(true), "/LUTs/camera"},
        {"film relative", user.get_film_luts_path(true), "/LUTs/film"},
        {"print relative", user.get_print_luts_path(true), "/LUTs/print"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
    // The getters neither create nor check folders.
    EXPECT_FALSE(fs::exists(root + "/LUTs"));
}

TEST(User, BaseFolderFromTheEnvironment) {
    TempDir dir;
    const std::string local = dir / "local", xdg = dir / "xdg", home = dir / "home";
    struct base_case {
        const char* name;
        std::optional<std::string> local, xdg, home;
        std::string expected_base;
    };
    // The trailing-separator case expects local + "//" to give the same root as local. Empty
    // values count as unset and fall through to the next variable.
    const base_case cases[] = {
        {"KORVELL_USER_LOCAL first", local, xdg, home, local},
        {"trailing separators dropped", local + "//", xdg, home, local},
        {"empty KORVELL_USER_LOCAL is unset", std::string(), xdg, home, xdg},
        {"XDG_DATA_HOME", std::nullopt, xdg, home, xdg},
        {"HOME/.local/share", std::nullopt, std::nullopt, home, home + "/.local/share"},
        {"empty XDG_DATA_HOME is unset", std::nullopt, std::string(), home, home + "/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseEnvironment env(c.local, c.xdg, c.home);
        const User user("container", 12);
        const std::string root = c.expected_base + "/korvell/container";
        EXPECT_EQ(user.get_root_path(), root);
        EXPECT_TRUE(fs::is_directory(root));
    }
}

TEST(User, RelativeBaseIsMadeAbsoluteOnce) {
    TempDir dir;
    const auto previous = fs::current_path();
    // The current folder is changed only around construction, so the base is made absolute against
    // dir at that moment.
    fs::current_path(dir.path());
    BaseEnvironment env("data/../data", std::nullopt, std::nullopt);
    const User user("container", 12);
    fs::current_path(previous);

    // The relative text is kept as given, ".." included, behind the folder current at
    // construction; the directory is still created, as the next check shows.
    EXPECT_EQ(user.get_root_path(), dir.str() + "/data/../data/korvell/container");
    EXPECT_TRUE(fs::is_directory(dir / "data/korvell/container"));
    // The root does not follow a later change of the current folder.
    EXPECT_EQ(user.get_root_path().front(), '/');
}

TEST(User, NoUsableBaseCreatesNothingAtTheRoot) {
    TempDir dir;
    // A per-process id keeps concurrent runs from sharing the same /korvell/<id> path.
    const std::string id = "korvell-test-" + std::to_string(::getpid());
    struct unusable_case {
        const char* name;
        std::optional<std::string> xdg, home;
    };
    // A relative XDG_DATA_HOME makes the base unusable even though HOME is a valid absolute path:
    // unlike an empty value, it does not fall back.
    const unusable_case cases[] = {
        {"nothing set", std::nullopt, std::nullopt},
        {"relative XDG_DATA_HOME", std::string("relative/data"), dir.str()},
        {"relative HOME", std::nullopt, std::string("relative-home")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseEnvironment env(std::nullopt, c.xdg, c.home);
        const test::LogWatch log;
        const User user(id, 0);
        // With no usable base the root is just the suffix, yet nothing is created there and the
        // problem is only logged.
        EXPECT_EQ(user.get_root_path(), "/korvell/" + id);
        EXPECT_FALSE(fs::exists("/korvell/" + id));
        EXPECT_NE(log.new_text().find("UserPosix container storage /korvell/" + id + " has no base folder"),
                  std::string::npos);
        // The writable storages could not create their databases anywhere.
        EXPECT_FALSE(fs::exists("/korvell/" + id + "/film_profiles_1_4.db"));
        // All three storages are still constructed, so callers never get a null storage from an
        // unusable root.
        EXPECT_TRUE(user.get_film_storage() && user.get_print_storage() && user.get_camera_storage());
    }
}

TEST(User, ExistingRootIsUsedSilently) {
    TempDir dir;
    BaseEnvironment env(dir.str(), std::nullopt, std::nullopt);
    fs::create_directories(dir / "korvell/container");
    std::ofstream(dir / "korvell/container/keep.txt") << "kept";
    const test::LogWatch log;
    const User user("container", 12);
    // An existing root produces no log line and its contents are left in place.
    EXPECT_EQ(log.new_text(), "");
    EXPECT_TRUE(fs::exists(dir / "korvell/container/keep.txt"));
}

TEST(User, RootThatCannotBeCreatedIsLoggedAndConstructionGoesOn) {
    TempDir dir;
    // A regular file used as the base makes creating the folders below it fail.
    std::ofstream(dir / "file") << "not a folder";
    BaseEnvironment env(dir / "file", std::nullopt, std::nullopt);
    const test::LogWatch log;
    const User user("container", 0);
    const std::string root = dir / "file/korvell/container";
    EXPECT_EQ(user.get_root_path(), root);
    EXPECT_NE(log.new_text().find("UserPosix container storage " + root + " could not be created: "),
              std::string::npos);
    EXPECT_TRUE(user.get_film_storage() && user.get_print_storage() && user.get_camera_storage());
}

TEST(User, FlagsChooseReadOnlyStorages) {
    struct flags_case {
        std::uint32_t flags;
        bool film_and_print_read_only, camera_read_only;
    };
    // By this table, 4 makes film and print read-only, 8 makes camera read-only, 12 makes both
    // read-only, and 0 or 3 make neither.
    const flags_case cases[] = {{12, true, true}, {4, true, false}, {8, false, true}, {0, false, false}, {3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        // A fresh folder per case, so database files from an earlier case cannot affect the
        // existence checks.
        TempDir dir;
        BaseEnvironment env(dir.str(), std::nullopt, std::nullopt);
        const User user("container", c.flags);
        const std::string root = user.get_root_path();
        EXPECT_EQ(user.get_film_storage()->is_read_only(), c.film_and_print_read_only);
        EXPECT_EQ(user.get_print_storage()->is_read_only(), c.film_and_print_read_only);
        EXPECT_EQ(user.get_camera_storage()->is_read_only(), c.camera_read_only);
        // Each storage keeps its own file in the root; a read-only one never creates it.
        EXPECT_EQ(user.get_film_storage()->get_path(), root + "/film_profiles_1_4.db");
        EXPECT_EQ(user.get_print_storage()->get_path(), root + "/print_profiles_1_4.db");
        EXPECT_EQ(user.get_camera_storage()->get_path(), root + "/camera_profile_1_4.db");
        EXPECT_EQ(fs::exists(root + "/film_profiles_1_4.db"), !c.film_and_print_read_only);
        EXPECT_EQ(fs::exists(root + "/print_profiles_1_4.db"), !c.film_and_print_read_only);
        EXPECT_EQ(fs::exists(root + "/camera_profile_1_4.db"), !c.camera_read_only);
    }
}

TEST(User, ReadOnlyContainerReadsWhatTheFetcherStored) {
    TempDir dir;
    BaseEnvironment env(dir.str(), std::nullopt, std::nullopt);
    // The databases are written into the root before User exists; with flags 12 all three storages
    // only open what is already there.
    const auto set = test::write_profile_fixture_set(dir / "korvell/container");
    const User user("container", 12);
    EXPECT_EQ(user.get_film_storage()->get_profile_ids(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(user.get_print_storage()->get_profile_ids(), (std::vector<std::string>{"one", "three"}));
    ASSERT_TRUE(user.get_camera_storage()->get_profile("identity").has_value());
}

} // namespace
} // namespace korvell::platform
