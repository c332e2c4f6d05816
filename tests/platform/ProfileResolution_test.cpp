/*
 * Checks how the film, print and input profile ids stored in a State are resolved against a
 * profile container: which file reference each one gets, which flags change, and which error comes
 * back. The fixture points KORVELL_USER_LOCAL at a temporary folder, writes a set of profile
 * fixtures into the container folder there, and opens it as a User. SetUp refills the shared print
 * list from that container's print database and TearDown empties it again, so the database print
 * ids are known only while a test runs. resolve_profiles runs film, then print, then input, and an
 * unknown film stops it before the other two.
 */
#include "platform/ProfileResolution.h"

#include "core/StringHash.h"
#include "platform/PrintProfileChoices.h"
#include "platform/film/ProfileStorage.h"
#include "platform/print/ProfileStorage.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace korvell::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

/// A filled read-only container, as the plug-in opens it, with the print list refilled from its
/// print database the way the print panel does.
struct Resolution : ::testing::Test {
    TempDir dir;
    // Reads dir, so it must be declared after dir; members initialise in declaration order.
    ScopedEnv local{"KORVELL_USER_LOCAL", dir.str()};
    ScopedEnv no_test_mode{"KORVELL_TEST_MODE_PROFILES", std::nullopt};
    std::string root = dir / "korvell/container";
    test::profile_fixture_set set = test::write_profile_fixture_set(root);
    // Declared after set, so the fixture files already exist when the User is constructed.
    User user{"container", 12};

    void SetUp() override {
        std::vector<ProfileInfo> prints;
        // The ids are gathered in the order get_profile_ids gives, and refill keeps that order,
        // which PrintListRefilledFromTheDatabase checks as one then three.
        for (const auto& id : user.get_print_storage()->get_profile_ids())
            prints.push_back(user.get_print_storage()->get_profile(id).value());
        print_profile_list_instance().refill(prints);
    }
    // Empties the shared list again, so the next test does not see this container's prints.
    void TearDown() override { print_profile_list_instance().refill({}); }

    /// A reference that names a resolved profile, so that a test sees what a resolution keeps.
    static states::CLutFile stale_reference() {
        // Every field is set to a value that differs from a fresh reference, so a test can tell
        // which ones a resolution replaced.
        states::CLutFile file;
        file.id = "old";
        file.id_hash = string_hash("old");
        file.local_path = "/LUTs/film/old.mlut";
        file.storage_dir_path = "/old/root";
        file.cache_dir_path = "/old/root/cache";
        file.is_exist = true;
        file.normalize = true;
        return file;
    }
};

TEST_F(Resolution, FilmProfiles) {
    struct film_case {
        const char* name;
        std::string id;
        int code;
        std::string local_path;
        bool exists;
    };
    // Unknown and empty ids both give 602 and clear the path and existence, but the id, the hash
    // and both folders are still rewritten.
    const film_case cases[] = {
        {"catalogued", "three", 0, "/LUTs/film/three.mlut", true},
        {"second catalogued", "one", 0, "/LUTs/film/one.mlut", true},
        {"unknown id drops the old file", "nope", 602, "", false},
        {"empty id", "", 602, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.film.profile = stale_reference();
        state.film.profile.id_hash = string_hash("old");
        const auto error = resolve_film_profile(state, c.id, user);
        EXPECT_EQ(error.value(), c.code) << error.message();
        const auto& p = state.film.profile;
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.id_hash, string_hash(c.id));
        EXPECT_EQ(p.local_path, c.local_path);
        EXPECT_EQ(p.is_exist, c.exists);
        // In every case, including the failing ones, the storage folder is the container root and
        // the cache folder is under LUTs/film.
        EXPECT_EQ(p.storage_dir_path, root);
        EXPECT_EQ(p.cache_dir_path, root + "/LUTs/film/cache");
        if (c.exists) {
            // For a found profile, the root followed by local_path names a real file.
            EXPECT_TRUE(fs::is_regular_file(p.storage_dir_path + p.local_path));
        }
    }
}

TEST_F(Resolution, CataloguedFilmWithoutItsFileIsNoError) {
    fs::remove(root + "/LUTs/film/one.mlut");
    State state;
    // A catalogued id whose file is gone still resolves without error: the path is set, and
    // is_exist reports the file as missing.
    EXPECT_FALSE(resolve_film_profile(state, "one", user));
    EXPECT_EQ(state.film.profile.local_path, "/LUTs/film/one.mlut");
    EXPECT_FALSE(state.film.profile.is_exist);
}

TEST_F(Resolution, PrintListRefilledFromTheDatabase) {
    std::vector<std::string> ids;
    for (const auto& choice : print_profile_list_instance().copy()) ids.push_back(choice.id);
    // The database prints one and three sit between the second built-in and the last.
    EXPECT_EQ(ids, (std::vector<std::string>{"linear", "cineon:film-log", "one", "three", "kodak:endura-glossy:paper"}));
}

TEST_F(Resolution, PrintProfiles) {
    struct print_case {
        const char* name;
        bool print_on;
        std::string id;
        // expected print-media reference
        std::string local_path, storage_dir, cache_dir;
        std::uint64_t id_hash;
        bool exists;
        // expected flags: compensate paper, film normalize, cineon print space
        bool compensate, normalize, cineon;
    };
    const std::string print_cache = root + "/LUTs/print/cache";
    // Built-ins and unknown ids have no stored reference hash; built-ins get the hash of an empty
    // string rather than of their id.
    const auto empty_hash = string_hash("");
    // Built-ins empty every part of the reference and set the three flags from their list entry:
    // linear only normalizes film, cineon compensates the paper and uses the Cineon print space,
    // and endura sets none. A database print keeps the path its database gives, under the
    // container root with the print cache folder.
    const print_case cases[] = {
        {"built-in linear", true, "linear", "", "", "", empty_hash, false, false, true, false},
        {"built-in cineon", true, "cineon:film-log", "", "", "", empty_hash, false, true, false, true},
        {"built-in endura", true, "kodak:endura-glossy:paper", "", "", "", empty_hash, false, false, false, false},
        {"database profile", true, "three", "/LUTs/film/three.mlut", root, print_cache, string_hash("three"), true,
         true, false, false},
        // Unknown with print on: no file, flags untouched (the state starts with all three set).
        {"unknown id", true, "nope", "", "/old/root", "/old/root/cache", string_hash("nope"), false, true, true, true},
        // Print off: the first entry's flags whatever the id; a new id keeps no old file.
        {"print off, database id", false, "three", "", "/old/root", "/old/root/cache", string_hash("three"), false,
         false, true, false},
        {"print off, unknown id", false, "nope", "", "/old/root", "/old/root/cache", string_hash("nope"), false, false,
         true, false},
        {"print off, same id keeps the reference", false, "old", "/LUTs/film/old.mlut", "/old/root",
         "/old/root/cache", string_hash("old"), true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.print_options.enabled = c.print_on;
        // Every flag starts true and the reference's normalize starts false, so each case shows
        // which values the resolution writes.
        state.print_options.print_media.profile = stale_reference();
        state.print_options.print_media.profile.id_hash = string_hash("old");
        state.print_options.print_media.profile.normalize = false;
        state.film.compensate_paper = true;
        state.film.profile.normalize = true;
        state.print_options.cineon_print_space = true;

        // Print resolution returns no error in any case, even for an unknown id.
        EXPECT_FALSE(resolve_print_profile(state, c.id, user));
        const auto& p = state.print_options.print_media.profile;
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.id_hash, c.id_hash);
        EXPECT_EQ(p.local_path, c.local_path);
        EXPECT_EQ(p.storage_dir_path, c.storage_dir);
        EXPECT_EQ(p.cache_dir_path, c.cache_dir);
        EXPECT_EQ(p.is_exist, c.exists);
        EXPECT_EQ(state.film.compensate_paper, c.compensate);
        EXPECT_EQ(state.film.profile.normalize, c.normalize);
        EXPECT_EQ(state.print_options.cineon_print_space, c.cineon);
        // For the built-ins the whole reference is reset, so its normalize flag, set false above,
        // comes back true.
        if (c.print_on && c.local_path.empty() && c.id != "nope") {
            EXPECT_TRUE(p.normalize) << "a built-in leaves the default reference";
        }
    }
}

TEST_F(Resolution, PrintFilesAreNotLookedFor) {
    fs::remove(root + "/LUTs/film/three.mlut");
    State state;
    // Unlike film, the print file is not checked on disk: with the file deleted, is_exist stays
    // true.
    EXPECT_FALSE(resolve_print_profile(state, "three", user));
    EXPECT_EQ(state.print_options.print_media.profile.local_path, "/LUTs/film/three.mlut");
    EXPECT_TRUE(state.print_options.print_media.profile.is_exist);
}

// A catalogue of two input spaces, looked up by id through index_of and read through
// descriptor_at. An unknown id gives -1, and any index outside 0 and 1 gives a default descriptor.
class TwoSpaces final : public SpaceCatalogue {
public:
    TwoSpaces() {
        spaces_[0].id = "log_c";
        spaces_[0].name = "LogC";
        spaces_[0].expandable = 1;
        spaces_[1].id = "s_log3";
        spaces_[1].name = "S-Log3";
    }
    std::int32_t index_of(const std::string& id) const override {
        for (std::int32_t i = 0; i < 2; ++i)
            if (spaces_[i].id == id) return i;
        return -1;
    }
    SpaceDescriptor descriptor_at(std::int32_t index) const override {
        return index >= 0 && index < 2 ? spaces_[index] : SpaceDescriptor{};
    }

private:
    SpaceDescriptor spaces_[2];
};

TEST_F(Resolution, CameraProfiles) {
    struct camera_case {
        const char* name;
        std::string id;
        int code;
        std::string local_path;
        bool exists;
    };
    const camera_case cases[] = {
        {"catalogued", "identity", 0, "/LUTs/camera/identity.clut", true},
        {"unknown id drops the old file", "nope", 602, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        // A camera input with the camera switched off, so the test sees whether resolution
        // switches it on.
        state.input.space.type = KRVL_Camera;
        state.input.camera.enabled = false;
        state.input.camera.profile = stale_reference();
        state.input.camera.profile.id_hash = string_hash("old");
        // No catalogue is passed; camera resolution here works without one.
        const auto error = resolve_input_profile(state, c.id, user, nullptr);
        EXPECT_EQ(error.value(), c.code) << error.message();
        const auto& p = state.input.camera.profile;
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.id_hash, string_hash(c.id));
        EXPECT_EQ(p.local_path, c.local_path);
        EXPECT_EQ(p.is_exist, c.exists);
        EXPECT_EQ(p.storage_dir_path, root);
        // Even when the id is unknown, the folders are set, with the cache under LUTs/camera.
        EXPECT_EQ(p.cache_dir_path, root + "/LUTs/camera/cache");
        // A resolved camera switches the camera on and the film compression off.
        EXPECT_EQ(state.input.camera.enabled, c.code == 0);
        // When the id is unknown, the camera stays off and film compression reads true.
        EXPECT_EQ(state.film.compression_enabled, c.code != 0);
    }
}

TEST_F(Resolution, NonCameraInputSpaces) {
    const auto spaces = std::make_shared<const TwoSpaces>();
    struct space_case {
        const char* name;
        std::string space_id;
        bool with_catalogue;
        std::string expected_id, expected_name;
    };
    // Without a catalogue, only the space id is set and the old name stays. With one, the
    // descriptor found for the id replaces the space. An id the catalogue lacks falls back to
    // rec_709_g22, named Rec.709.
    const space_case cases[] = {
        {"no catalogue: only the id changes", "log_c", false, "log_c", "kept"},
        {"catalogue refreshes the space", "s_log3", true, "s_log3", "S-Log3"},
        {"unknown space gives the default", "gone", true, "rec_709_g22", "Rec.709"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.input.space.id = c.space_id;
        state.input.space.name = "kept";
        state.input.camera.profile = stale_reference();
        // The copy is taken before resolution and patched with the two expected changes; it must
        // then equal the result, so no other input or film field may move.
        State before = state;
        EXPECT_FALSE(resolve_input_profile(state, "identity", user, c.with_catalogue ? spaces : nullptr));
        EXPECT_EQ(state.input.space.id, c.expected_id);
        EXPECT_EQ(state.input.space.name, c.expected_name);
        // The camera reference only takes the id; nothing else of the State moves.
        before.input.camera.profile.id = "identity";
        before.input.space = state.input.space;
        EXPECT_TRUE(state.input == before.input);
        EXPECT_TRUE(state.film == before.film);
    }
}

TEST_F(Resolution, AllThreeInOrder) {
    // Only ids are set. They name a catalogued film, a database print and a catalogued camera
    // file.
    State state;
    state.film.profile.id = "three";
    state.print_options.print_media.profile.id = "one";
    state.input.space.type = KRVL_Camera;
    state.input.camera.profile.id = "inverted";
    EXPECT_FALSE(resolve_profiles(state, user, nullptr));
    EXPECT_EQ(state.film.profile.local_path, "/LUTs/film/three.mlut");
    EXPECT_TRUE(state.film.profile.is_exist);
    // The print of one points into LUTs/film because that is the path its database record holds.
    EXPECT_EQ(state.print_options.print_media.profile.local_path, "/LUTs/film/one.mlut");
    EXPECT_TRUE(state.print_options.print_media.profile.is_exist);
    EXPECT_EQ(state.input.camera.profile.local_path, "/LUTs/camera/inverted.clut");
    EXPECT_TRUE(state.input.camera.profile.is_exist);
    // The print entry's normalize flag is applied after the film resolution.
    EXPECT_FALSE(state.film.profile.normalize);
}

TEST_F(Resolution, UnknownFilmStopsBeforePrintAndInput) {
    State state;
    state.film.profile.id = "nope";
    state.print_options.print_media.profile.id = "one";
    state.input.space.type = KRVL_Camera;
    state.input.camera.profile.id = "identity";
    // The copy taken before lets print_options and input be compared whole afterwards.
    const State before = state;
    const auto error = resolve_profiles(state, user, nullptr);
    // The film error comes back, and neither later resolution touches the state.
    EXPECT_EQ(error.value(), 602);
    EXPECT_TRUE(state.print_options == before.print_options);
    EXPECT_TRUE(state.input == before.input);
}

TEST_F(Resolution, UnreadableCatalogueReturnsTheStorageError) {
    // Deleting the film catalogue file leaves the film storage unable to read its profiles.
    fs::remove(root + "/" + film::ProfileStorage::default_file_name);
    State state;
    const auto error = resolve_film_profile(state, "three", user);
    // The storage's error comes back, the id is still written, and no file is marked present.
    EXPECT_TRUE(error);
    EXPECT_EQ(state.film.profile.id, "three");
    EXPECT_FALSE(state.film.profile.is_exist);
}

} // namespace
} // namespace korvell::platform
