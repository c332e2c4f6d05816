/*
 * Checks that export_state writes a copy of the given State with its profile references resolved
 * against a User's storages, and leaves the caller's State as it was. The fixture points
 * KORVELL_USER_LOCAL at a temporary folder and writes the profile fixture set under
 * korvell/container. It also seeds the process-wide print profile list before each test and
 * empties it after. Each test compares the stream with its own cereal JSON archive of a State
 * resolved the same way, and also checks byte-stable output, unresolved references and a write
 * failure.
 */
#include "platform/StateExport.h"

#include "core/StateJson.h"
#include "platform/PrintProfileChoices.h"
#include "platform/ProfileResolution.h"
#include "platform/print/ProfileStorage.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korvell::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

struct Export : ::testing::Test {
    TempDir dir;
    // Declared before root and user so the variable is already set when User builds its root;
    // members initialise in declaration order.
    ScopedEnv local{"KORVELL_USER_LOCAL", dir.str()};
    std::string root = dir / "korvell/container";
    test::profile_fixture_set set = test::write_profile_fixture_set(root);
    User user{"container", 12};

    void SetUp() override {
        // The list holds stored print profile "one", the print media id that picked_state selects;
        // TearDown empties it so later tests do not see it.
        print_profile_list_instance().refill({user.get_print_storage()->get_profile("one").value()});
    }
    void TearDown() override { print_profile_list_instance().refill({}); }

    static State picked_state() {
        State state;
        state.film.profile.id = "three";
        state.print_options.print_media.profile.id = "one";
        state.input.space.type = KRVL_Camera;
        state.input.camera.profile.id = "identity";
        return state;
    }
};

std::string written(const State& state) {
    std::ostringstream stream;
    {
        // The archive sits in its own scope so its destructor closes the JSON object before the
        // string is read.
        cereal::JSONOutputArchive archive(stream);
        archive(cereal::make_nvp("state", state));
    }
    return stream.str();
}

TEST_F(Export, WritesTheResolvedCopy) {
    const State state = picked_state();
    std::ostringstream stream;
    // A false error means the export succeeded.
    EXPECT_FALSE(export_state(state, stream, user));

    State resolved = state;
    // Resolving a separate copy with the same User gives the exact text the export must match.
    ASSERT_FALSE(resolve_profiles(resolved, user, nullptr));
    EXPECT_EQ(stream.str(), written(resolved));
    EXPECT_NE(stream.str().find("\"local_path\": \"/LUTs/film/three.mlut\""), std::string::npos);
    EXPECT_NE(stream.str().find("\"storage_dir_path\": \"" + root + "\""), std::string::npos);
    // The caller's State is not touched.
    EXPECT_TRUE(state.film == picked_state().film);
    EXPECT_TRUE(state.input == picked_state().input);
}

TEST_F(Export, RepeatedExportsToFilesAreByteIdentical) {
    const State state = picked_state();
    for (const auto* name : {"first.kvpreset", "second.kvpreset"}) {
        std::ofstream file(dir / name);
        EXPECT_FALSE(export_state(state, file, user));
    }
    const auto first = test::read_file(dir / "first.kvpreset");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, test::read_file(dir / "second.kvpreset"));
    EXPECT_EQ(first.find('\r'), std::string::npos);
    EXPECT_EQ(first.back(), '}');
}

TEST_F(Export, UnresolvedProfilesAreWrittenAsHeld) {
    struct unresolved_case {
        const char* name;
        std::string film_id;
    };
    for (const auto& c : {unresolved_case{"empty id", ""}, unresolved_case{"unknown id", "nope"}}) {
        SCOPED_TRACE(c.name);
        State state = picked_state();
        state.film.profile.id = c.film_id;
        std::ostringstream stream;
        EXPECT_FALSE(export_state(state, stream, user));
        EXPECT_NE(stream.str().find("\"id\": \"" + c.film_id + "\""), std::string::npos);
        // The film failure ends the resolution: the camera keeps its unresolved reference.
        EXPECT_EQ(stream.str().find("/LUTs/camera/identity.clut"), std::string::npos);
    }
}

TEST_F(Export, FullDiskIsAnError) {
    // /dev/full opens normally but every write fails, so the export must report value 400 and a
    // non-empty message.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    const auto error = export_state(picked_state(), full, user);
    EXPECT_EQ(error.value(), 400);
    EXPECT_FALSE(error.message().empty());
}

} // namespace
} // namespace korvell::platform
