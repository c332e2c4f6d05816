/*
 * Checks PrivateFile, which creates a new file from a stem and an extension, takes one write, and
 * removes it on remove() or on destruction. The tests cover its permissions under a zero umask,
 * the counter it appends when a name is taken, its leaving alone of files and links it did not
 * make, and what created(), error() and path() report when creation fails.
 */
#include "os/PrivateFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvell::platform {
namespace {

using test::TempDir;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat reports a symbolic link's own mode, not its target's. Returns 0 when the path cannot be
// read; the 07777 mask keeps the permission bits plus the setuid, setgid and sticky bits.
unsigned permissions(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(PrivateFile, CreatesOnlyTheUsersFileAndRemovesItAgain) {
    TempDir dir;
    const mode_t old_mask = ::umask(0);  // a host's loose umask must not widen the file
    std::string path;
    {
        PrivateFile file(dir / "id_17", ".kvpreset");
        ::umask(old_mask);
        ASSERT_TRUE(file.created());
        path = file.path();
        EXPECT_EQ(path, dir / "id_17.kvpreset");
        EXPECT_EQ(permissions(path), 0600u);
        EXPECT_TRUE(file.write("{\n    \"state\": {}\n}\n"));
        EXPECT_EQ(read_file(path), "{\n    \"state\": {}\n}\n");
        EXPECT_FALSE(file.write("again")) << "the file is closed after its one write";
        file.remove();
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(file.created());
        // remove() is called again with nothing left, to exercise that case.
        file.remove();
    }
    {
        PrivateFile forgotten(dir / "left", ".kvpreset");
        ASSERT_TRUE(forgotten.created());
        path = forgotten.path();
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "destruction removes what remove() did not";
}

TEST(PrivateFile, TakenNamesGetACounterAndAreLeftAlone) {
    TempDir dir;
    // id_5, id_5_1 and id_5_2 are taken by a plain file, a dangling link and a link to an existing
    // file, so the first free name is id_5_3.
    std::ofstream(dir / "id_5.kvpreset") << "someone else's";
    ::symlink((dir / "victim").c_str(), (dir / "id_5_1.kvpreset").c_str());  // dangling: would create the victim
    std::ofstream(dir / "victim2") << "keep";
    ::symlink((dir / "victim2").c_str(), (dir / "id_5_2.kvpreset").c_str());

    {
        PrivateFile first(dir / "id_5", ".kvpreset");
        PrivateFile second(dir / "id_5", ".kvpreset");
        ASSERT_TRUE(first.created());
        ASSERT_TRUE(second.created());
        EXPECT_EQ(first.path(), dir / "id_5_3.kvpreset");
        // The second object skips the same three names plus the file the first one just made, so
        // it gets _4.
        EXPECT_EQ(second.path(), dir / "id_5_4.kvpreset") << "two writers in one second never share a file";
        EXPECT_TRUE(first.write("mine"));
    }
    EXPECT_EQ(read_file(dir / "id_5.kvpreset"), "someone else's");
    // The dangling link was not followed, so its target was never created.
    EXPECT_FALSE(std::filesystem::exists(dir / "victim"));
    EXPECT_EQ(read_file(dir / "victim2"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "id_5_1.kvpreset"));
    // Leaving the scope removed first's file even though it had been written.
    EXPECT_FALSE(std::filesystem::exists(dir / "id_5_3.kvpreset"));
}

TEST(PrivateFile, FailureLeavesNothingAndNamesTheFirstName) {
    TempDir dir;
    struct failure_case {
        const char* name;
        std::string stem;
    };
    const failure_case cases[] = {
        {"missing folder", dir / "missing/id_1"},
        {"not UTF-8", dir / "id_\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateFile file(c.stem, ".kvpreset");
        EXPECT_FALSE(file.created());
        EXPECT_NE(file.error(), 0);
        // On failure path() still reports the first name tried: the stem plus the extension, with
        // no counter.
        EXPECT_EQ(file.path(), c.stem + ".kvpreset");
        EXPECT_FALSE(file.write("text"));
        file.remove();
    }
    // Neither failing case left anything behind in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PrivateFile, EveryNameTakenGivesUp) {
    TempDir dir;
    // Takes x.p and x_1.p up to x_(max_tries-1).p, so every name the object may try already
    // exists.
    for (int i = 0; i < PrivateFile::max_tries; ++i)
        std::ofstream(dir / ("x" + (i ? "_" + std::to_string(i) : std::string()) + ".p")) << i;
    PrivateFile file(dir / "x", ".p");
    EXPECT_FALSE(file.created());
    // Every try hit an existing name, so the error reported is EEXIST and the path is the first
    // name.
    EXPECT_EQ(file.error(), EEXIST);
    EXPECT_EQ(file.path(), dir / "x.p");
    file.remove();
    EXPECT_EQ(read_file(dir / "x.p"), "0") << "a file this object did not make is never removed";
}

} // namespace
} // namespace korvell::platform
