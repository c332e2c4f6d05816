/*
 * Tests the debug log: where its file path comes from, the exact layout of info and error lines,
 * that many threads writing at once still produce whole lines, and that a log file which cannot be
 * opened is ignored. Each writing case sets KORVELL_LOGFILE inside in_child, and the parent reads
 * the file only after the child has ended.
 */
#include "core/DebugLog.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>
#include <vector>

namespace korvell {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The log file is chosen once per process, so each case logs from a fresh child process.
template <typename Body>
void in_child(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        // _exit rather than exit, so the child does not run the copied process's atexit handlers
        // or static destructors.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Failures recorded inside the child stay in the child's copy of the test state; only the exit
    // status reaches the parent, so a crash or non-zero exit is what fails here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// KORVELL_LOGFILE wins when set; without it the file is KorvellPluginLog.txt in TEMP's folder;
// with TEMP and TMPDIR both unset it falls back to /tmp.
TEST(DebugLog, PathFromEnvironmentOrTempFolder) {
    {
        ScopedEnv log("KORVELL_LOGFILE", "/var/log/k.txt");
        EXPECT_EQ(debug_log_path(), "/var/log/k.txt");
    }
    // Passing std::nullopt unsets the variable for the rest of the test, so the later cases see no
    // KORVELL_LOGFILE.
    ScopedEnv log("KORVELL_LOGFILE", std::nullopt);
    {
        ScopedEnv temp("TEMP", "/scratch");
        EXPECT_EQ(debug_log_path(), "/scratch/KorvellPluginLog.txt");
    }
    ScopedEnv temp("TEMP", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", std::nullopt);
    EXPECT_EQ(debug_log_path(), "/tmp/KorvellPluginLog.txt");
}

TEST(DebugLog, WritesInfoAndErrorLines) {
    TempDir dir;
    const auto path = dir / "log.txt";
    in_child([&] {
        ::setenv("KORVELL_LOGFILE", path.c_str(), 1);
        debug_log_info("Class::method: %s %d", "value", 42);
        // With false as its first argument debug_log_error writes nothing, which is why exactly
        // two lines are expected.
        debug_log_error(false, "not written");
        debug_log_error(true, "Class::method: failed with %s", "reason");
    });
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 2u);
    // The stamp is a bracketed date and time followed by a zone name with no spaces.
    const std::regex stamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+\] )");
    EXPECT_TRUE(std::regex_search(lines[0], stamp));
    EXPECT_TRUE(lines[0].ends_with("] INFO: Class::method: value 42"));
    // Info lines use "INFO:" but error lines "ERROR :" with a space before the colon; the test
    // pins both spellings exactly.
    EXPECT_TRUE(lines[1].ends_with("] ERROR : Class::method: failed with reason"));
}

TEST(DebugLog, LinesFromManyThreadsNeverInterleave) {
    TempDir dir;
    const auto path = dir / "log.txt";
    constexpr int threads = 8, lines_per_thread = 200;
    in_child([&] {
        ::setenv("KORVELL_LOGFILE", path.c_str(), 1);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                // Each thread writes 100 copies of its own letter, a to h, with its number 0 to 7
                // in front.
                const std::string payload(100, static_cast<char>('a' + t));
                for (int i = 0; i < lines_per_thread; ++i) debug_log_info("%d %s", t, payload.c_str());
            });
        }
        for (auto& worker : workers) worker.join();
    });
    const auto lines = read_lines(path);
    // Eight threads of 200 lines make 1600 lines; a lost or merged line changes the count.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * lines_per_thread));
    // The back-reference requires the first letter to repeat 99 more times, so a single byte from
    // another thread inside a line fails the match.
    const std::regex whole_line(R"(\[[^\]]+\] INFO: (\d) ([a-h])\2{99})");
    for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, whole_line)) << line;
}

TEST(DebugLog, UnopenableLogWritesNothingAndDoesNotFail) {
    TempDir dir;
    in_child([&] {
        ::setenv("KORVELL_LOGFILE", (dir / "missing/log.txt").c_str(), 1);
        debug_log_info("dropped");
        debug_log_error(true, "dropped");
    });
    // The logger does not create missing folders, and the child exiting with 0 shows that neither
    // call failed when the file could not be opened.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
} // namespace korvell
