/*
 * Checks the platform helpers against fixed inputs: UTF-8 validation and conversion to the native
 * encoding, environment lookups with their fallbacks, and finding the bundle folder from a module
 * path. The environment tests set or clear variables with ScopedEnv objects, some in nested
 * blocks, and each expectation reads the variables as the declarations above it at that point
 * leave them.
 */
#include "os/BundlePath.h"
#include "os/Environment.h"
#include "os/Utf8.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace korvell::platform {
namespace {

using test::ScopedEnv;

TEST(Utf8, ValidatesWellFormedText) {
    struct utf8_case { const char* name; std::string text; bool valid; };
    const utf8_case cases[] = {
        {"ascii", "abc/def", true},
        {"two-byte", "caf\xc3\xa9", true},
        {"four-byte", "\xf0\x9f\x8e\x9e", true},
        {"lone continuation", "\x80", false},
        {"truncated", "\xe2\x82", false},
        {"overlong slash", "\xc0\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_utf8(c.text), c.valid);
        // Valid text converts to itself; invalid text converts to an empty string rather than
        // passing the bytes through.
        EXPECT_EQ(utf8_to_native(c.text), c.valid ? c.text : std::string());
    }
}

TEST(Environment, GetenvUtf8) {
    ScopedEnv set("KORVELL_TEST_VARIABLE", "value");
    EXPECT_EQ(getenv_utf8("KORVELL_TEST_VARIABLE"), "value");
    ScopedEnv unset("KORVELL_TEST_UNSET", std::nullopt);
    EXPECT_EQ(getenv_utf8("KORVELL_TEST_UNSET"), "");
    ScopedEnv bad("KORVELL_TEST_BAD", "\xff");
    // A value that is not valid UTF-8 reads as empty, the same as an unset variable.
    EXPECT_EQ(getenv_utf8("KORVELL_TEST_BAD"), "");
}

TEST(Environment, TempFolderOrder) {
    ScopedEnv temp("TEMP", "/a/");
    ScopedEnv tmpdir("TMPDIR", "/b");
    // TEMP wins over TMPDIR, and its trailing slash is dropped.
    EXPECT_EQ(temp_folder(), "/a");
    {
        ScopedEnv no_temp("TEMP", std::nullopt);
        EXPECT_EQ(temp_folder(), "/b");
        // An empty TMPDIR counts as unset, so with neither variable usable the result falls back
        // to /tmp.
        ScopedEnv no_tmpdir("TMPDIR", "");
        EXPECT_EQ(temp_folder(), "/tmp");
    }
}

TEST(Environment, DataAndCacheFolders) {
    ScopedEnv home("HOME", "/home/u");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data");
        ScopedEnv cache("XDG_CACHE_HOME", "/cache");
        EXPECT_EQ(local_app_data_folder(), "/data");
        EXPECT_EQ(user_cache_folder(), "/cache");
    }
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    // With the XDG variables unset, both folders are built under HOME.
    EXPECT_EQ(local_app_data_folder(), "/home/u/.local/share");
    EXPECT_EQ(user_cache_folder(), "/home/u/.cache");
    ScopedEnv no_home("HOME", std::nullopt);
    // Without HOME as well, there is no data folder and the result is empty.
    EXPECT_EQ(local_app_data_folder(), "");
}

TEST(BundlePath, FromModuleInsideBundle) {
    EXPECT_EQ(bundle_path_of_module("/opt/ofx/K.ofx.bundle/Contents/Linux-x86-64/K.ofx"), "/opt/ofx/K.ofx.bundle");
    // The folder above Contents must end in .ofx.bundle, and the platform folder must be
    // Linux-x86-64 here; anything else gives an empty path.
    EXPECT_EQ(bundle_path_of_module("/opt/ofx/K/Contents/Linux-x86-64/K.ofx"), "");
    EXPECT_EQ(bundle_path_of_module("/opt/ofx/K.ofx.bundle/Contents/Win64/K.ofx"), "");
    EXPECT_EQ(bundle_path_of_module("K.ofx"), "");
}

TEST(BundlePath, FallsBackOutsideABundle) {
    // A test program is not inside a bundle.
    EXPECT_EQ(bundle_path(), fallback_bundle_path);
}

} // namespace
} // namespace korvell::platform
