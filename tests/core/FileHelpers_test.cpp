/*
 * Tests the file helpers against a real temporary folder: access checks and the message they
 * build, recursive folder creation, opening files for append with close-on-exec set, GMT timestamp
 * formatting, and file-name and extension splitting done purely on strings. Checks that depend on
 * privileges or descriptor flags use a forked child or fcntl to see what the helpers really did at
 * the system level.
 */
#include "core/FileHelpers.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

namespace korvell {
namespace {

using test::TempDir;

// Creates or truncates the file; the default content makes it non-empty.
void write_file(const std::string& path, const std::string& content = "x") { std::ofstream(path) << content; }

// Root passes every access(W_OK) check, so "not writable" is checked in a child that has given
// up root. Returns the child's verdict: the error code value of check_file_access.
int check_access_as_nobody(const std::string& path, int mode) {
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed before the user because once the user is no longer root the group
        // can no longer be changed; 255 marks a failed drop of privileges.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
        _exit(check_file_access(path, mode).value() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The result is 0 when the check succeeded, 1 when it failed, 255 or 254 when the child could
    // not drop privileges or ended abnormally, so a caller comparing with 0 or 1 fails in those
    // cases too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

TEST(CheckFileAccess, ExistingReadableFile) {
    TempDir dir;
    const auto path = dir / "a.db";
    write_file(path);
    const auto error = check_file_access(path, access_read);
    EXPECT_FALSE(error);
    // Success carries no text as well as a false code.
    EXPECT_TRUE(error.text.empty());
    EXPECT_FALSE(check_file_access(path, access_exists));
}

TEST(CheckFileAccess, ReadOnlyFileIsNotWritable) {
    TempDir dir;
    const auto path = dir / "readonly.db";
    write_file(path);
    ::chmod(path.c_str(), 0444);
    ::chmod(dir.str().c_str(), 0755);
    // With the file at 0444 and the folder at 0755, an unprivileged process can reach and read the
    // file but not write it.
    EXPECT_EQ(check_access_as_nobody(path, access_read), 0);
    EXPECT_EQ(check_access_as_nobody(path, access_read_write), 1);
}

TEST(CheckFileAccess, MissingFileNamesPath) {
    TempDir dir;
    const auto path = dir / "missing.db";
    const auto error = check_file_access(path, access_exists);
    // The message embeds the checked path inside the fixed wording with the "Korvell error: "
    // prefix.
    EXPECT_EQ(error.value(), 605);
    EXPECT_EQ(error.message(),
              "Korvell error: File " + path + " could not be found or has no certain permissions");
}

TEST(CheckFileAccess, MalformedUtf8PathFails) {
    // This path fails with the same value a missing file gives.
    EXPECT_EQ(check_file_access("/tmp/\xff\xfe", access_exists).value(), 605);
}

TEST(CreateDirectories, CreatesParentsAndAcceptsExisting) {
    TempDir dir;
    const auto path = dir / "a/b/c";
    // A false Error means success, and asking again for a folder that already exists also
    // succeeds.
    EXPECT_FALSE(create_directories(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_FALSE(create_directories(path));
}

TEST(CreateDirectories, FailsBelowRegularFile) {
    TempDir dir;
    write_file(dir / "file");
    // A regular file in the path gives value 400 with text that lacks the "Korvell error" prefix,
    // unlike check_file_access's message.
    const auto error = create_directories(dir / "file/sub");
    EXPECT_EQ(error.value(), 400);
    EXPECT_FALSE(error.text.empty());
    EXPECT_EQ(error.text.find("Korvell error"), std::string::npos);
}

TEST(CreateDirectories, FailsWhenPathIsAFile) {
    TempDir dir;
    write_file(dir / "file");
    EXPECT_EQ(create_directories(dir / "file").value(), 400);
}

TEST(OpenFile, AppendsAndIsNotInheritedByChildren) {
    TempDir dir;
    const auto path = dir / "log.txt";
    {
        auto file = open_file(path, "ab");
        ASSERT_TRUE(file);
        // FD_CLOEXEC keeps the descriptor from passing to programs a child process execs.
        EXPECT_TRUE(fcntl(fileno(file.get()), F_GETFD) & FD_CLOEXEC);
        std::fputs("one\n", file.get());
    }
    {
        auto file = open_file(path, "ab");
        std::fputs("two\n", file.get());
    }
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // "ab" appends, so the second handle writes after the first one's line instead of over it.
    EXPECT_EQ(content, "one\ntwo\n");
}

TEST(OpenFile, MissingFolderGivesNoHandle) {
    TempDir dir;
    EXPECT_FALSE(open_file(dir / "none/log.txt", "rb"));
    // Neither mode creates the missing folder; both return an empty handle.
    EXPECT_FALSE(open_file(dir / "none/log.txt", "ab"));
}

TEST(FormatTimestamp, EpochAndNow) {
    EXPECT_EQ(format_timestamp(0), "1970-01-01 00:00:00 GMT");
    // 86400 seconds is one day and 3661 is one hour, one minute and one second, giving 1970-01-02
    // 01:01:01.
    EXPECT_EQ(format_timestamp(86400 + 3661), "1970-01-02 01:01:01 GMT");
    const auto now = current_log_time();
    // Two seconds of slack allow the clock to tick between the two reads.
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(std::time(nullptr)), 2.0);
    EXPECT_TRUE(std::regex_match(format_timestamp(now), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+)")));
}

TEST(PathStrings, FileNameOf) {
    static const std::pair<const char*, const char*> cases[] = {
        {R"(C:\a\b.mlut)", "b.mlut"}, {"b.mlut", "b.mlut"}, {R"(C:\a\)", ""},
        {"/home/u/b.mlut", "b.mlut"}, {"/home/u/", ""},     {R"(/mixed\dir/x\y.clut)", "y.clut"},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(file_name_of(path), expected);
    }
}

TEST(PathStrings, RemoveExtension) {
    static const std::pair<const char*, const char*> cases[] = {
        {"b.mlut", "b"}, {"a.b.c", "a.b"}, {"README", "README"}, {".meta", ""}, {"dir.v2/file", "dir"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(remove_extension(name), expected);
    }
}

} // namespace
} // namespace korvell
