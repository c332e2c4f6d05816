#include "ofx/support/OfxLog.h"
#include "tests/ofx/InChild.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

namespace korvell::test {
namespace {

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The log file is chosen on first use, once per process: every case logs in a child process.

TEST(OfxLog, PathFromEnvironmentOrTempFolder) {
    struct row {
        const char* name;
        const char* logfile;
        const char* temp;
        const char* expected;
    };
    for (const row& r : {row{"variable", "/var/log/ofx.txt", "/scratch", "/var/log/ofx.txt"},
                         row{"empty variable silences", "", "/scratch", ""},
                         row{"temp folder", nullptr, "/scratch", "/scratch/ofxTestLog.txt"},
                         row{"neither", nullptr, nullptr, "/tmp/ofxTestLog.txt"}}) {
        SCOPED_TRACE(r.name);
        in_child([&] {
            if (r.logfile) ::setenv("OFX_PLUGIN_LOGFILE", r.logfile, 1);
            else ::unsetenv("OFX_PLUGIN_LOGFILE");
            if (r.temp) ::setenv("TEMP", r.temp, 1);
            else ::unsetenv("TEMP");
            ::unsetenv("TMPDIR");
            EXPECT_EQ(OFX::Log::path(), r.expected);
        });
    }
}

TEST(OfxLog, WritesOneLinePerCallWithLevel) {
    TempDir dir;
    const auto path = dir / "ofx.log";
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", path.c_str(), 1);
        OFX::Log::warning(false, "never %d", 1);
        OFX::Log::error(false, "never %d", 2);
        EXPECT_FALSE(std::filesystem::exists(path)) << "a false condition must not even open the file";
        OFX::Log::print("value is %d", 5);
        OFX::Log::warning(true, "careful with %s", "that");
        OFX::Log::error(true, "broken: %s", "this");
    });
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d\.\d\d:\d\d:\d\d\] )");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    EXPECT_TRUE(lines[0].ends_with("] INFO: value is 5"));
    EXPECT_TRUE(lines[1].ends_with("] WARNING : careful with that"));
    EXPECT_TRUE(lines[2].ends_with("] ERROR : broken: this"));
}

TEST(OfxLog, DropsLinesUntilTheFileCanBeOpened) {
    TempDir dir;
    const auto folder = dir / "later";
    const auto path = folder + "/ofx.log";
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", path.c_str(), 1);
        OFX::Log::print("lost");
        std::filesystem::create_directory(folder);
        OFX::Log::print("kept");
    });
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("INFO: kept"));
}

TEST(OfxLog, EmptyVariableWritesNothing) {
    TempDir dir;
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", "", 1);
        ::setenv("TEMP", dir.str().c_str(), 1);
        OFX::Log::print("nowhere");
    });
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(OfxLog, LinesFromManyThreadsNeverInterleave) {
    TempDir dir;
    const auto path = dir / "ofx.log";
    constexpr int threads = 8, lines_per_thread = 200;
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", path.c_str(), 1);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([t] {
                for (int i = 0; i < lines_per_thread; ++i) OFX::Log::print("thread %d line %d of a longer text", t, i);
            });
        for (auto& worker : workers) worker.join();
    });
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * lines_per_thread));
    const std::regex whole(R"(^\[[^\]]+\] INFO: thread \d line \d+ of a longer text$)");
    for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

} // namespace
} // namespace korvell::test
