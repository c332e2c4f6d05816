/*
 * Tests the plug-in support log: where its file goes, the form of each line, lines dropped when
 * the file cannot be opened or memory runs out, whole lines from many threads, and how failed
 * suite and property calls are logged and raised. The log file is chosen once per process, so each
 * case runs its logging in a forked child through in_child, and the parent reads the file after
 * the child has exited. The replacement global operator new and delete wrap malloc and free, and
 * throw bad_alloc while a thread-local flag is set, so one test can make every allocation of its
 * own thread fail.
 */
#include "ofx/api/OfxProperty.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/Log.h"
#include "ofx/support/PropertySet.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Schemas.h"
#include "tests/ofx/InChild.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <new>
#include <fstream>
#include <regex>
#include <thread>
#include <cstdlib>
#include <vector>

namespace {
// Set on a thread to make every allocation of that thread fail.
thread_local bool t_fail_allocations = false;
} // namespace

// The replacement pair below is malloc and free on both sides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // Because the flag is thread_local, only allocations on the thread that set it fail; other
    // threads, including gtest's own, keep allocating.
    if (t_fail_allocations) throw std::bad_alloc();
    // A zero-byte request asks malloc for one byte, so operator new still hands back a non-null
    // block for size 0.
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
// Both deletes free with std::free to match the malloc in operator new.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace korvell::test {
namespace {

// Returns each line without its line feed; a missing file leaves the vector empty, because the
// first getline on a failed stream ends the loop.
std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The log file is chosen on first use, once per process: every case logs in a child process, and
// nothing in this test program logs in the parent process (see CMakeLists.txt).

TEST(OfxLog, PathFromEnvironmentOrTempFolder) {
    // A null logfile or temp means that variable is unset in the child; an empty logfile is set
    // but empty, which is a different case.
    struct row {
        const char* name;
        const char* logfile;
        const char* temp;
        const char* expected;
    };
    // Traced example: in "temp folder" OFX_PLUGIN_LOGFILE is unset and TEMP is /scratch, so the
    // path is /scratch/ofxTestLog.txt; with neither set it is /tmp/ofxTestLog.txt.
    for (const row& r : {row{"variable", "/var/log/ofx.txt", "/scratch", "/var/log/ofx.txt"},
                         row{"empty variable silences", "", "/scratch", ""},
                         row{"temp folder", nullptr, "/scratch", "/scratch/ofxTestLog.txt"},
                         row{"neither", nullptr, nullptr, "/tmp/ofxTestLog.txt"}}) {
        SCOPED_TRACE(r.name);
        // Each row gets its own child, so each row's path() is the first one of its process and
        // reads that row's environment.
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
        // Warning and error with a false condition come first, so the file must still not exist
        // when the check below runs.
        OFX::Log::warning(false, "never %d", 1);
        OFX::Log::error(false, "never %d", 2);
        EXPECT_FALSE(std::filesystem::exists(path)) << "a false condition must not even open the file";
        OFX::Log::print("value is %d", 5);
        OFX::Log::warning(true, "careful with %s", "that");
        OFX::Log::error(true, "broken: %s", "this");
    });
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 3u);
    // Every line starts with a bracketed stamp of the form [YYYY-MM-DD.hh:mm:ss] and a space.
    const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d\.\d\d:\d\d:\d\d\] )");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    // The level tags differ in spacing, "INFO:" against "WARNING :" and "ERROR :", and the suffix
    // checks depend on it.
    EXPECT_TRUE(lines[0].ends_with("] INFO: value is 5"));
    EXPECT_TRUE(lines[1].ends_with("] WARNING : careful with that"));
    EXPECT_TRUE(lines[2].ends_with("] ERROR : broken: this"));
}

// The first print finds no folder and its line is lost; once the folder exists the next print
// opens the file, so a failed open is tried again on a later call.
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

// A log call never raises: it runs in destructors and on the way out of the entry points, where
// an exception would end the host. Without memory the line is dropped.
TEST(OfxLog, FailingAllocationsDropTheLine) {
    TempDir dir;
    const auto path = dir / "ofx.log";
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", path.c_str(), 1);
        OFX::Log::print("before");
        bool raised = false;
        // Set only around the two calls, so that "before" and "after" are written with memory
        // available.
        t_fail_allocations = true;
        try {
            OFX::Log::print("dropped %d", 5);
            OFX::Log::error(true, "dropped %s", "too");
        } catch (...) {
            raised = true;
        }
        t_fail_allocations = false;
        // Any exception from either call would land in the catch and fail this check.
        EXPECT_FALSE(raised);
        OFX::Log::print("after");
    });
    const auto lines = read_lines(path);
    // Exactly two lines means the calls without memory left no partial line behind.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("INFO: before"));
    EXPECT_TRUE(lines[1].ends_with("INFO: after"));
}

TEST(OfxLog, EmptyVariableWritesNothing) {
    TempDir dir;
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", "", 1);
        ::setenv("TEMP", dir.str().c_str(), 1);
        OFX::Log::print("nowhere");
    });
    // An empty OFX_PLUGIN_LOGFILE must leave the folder empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(OfxLog, LinesFromManyThreadsNeverInterleave) {
    TempDir dir;
    const auto path = dir / "ofx.log";
    // 8 threads of 200 lines each give 1600 lines.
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
    // A line broken or merged by another thread's write fails this whole-line match or changes the
    // count; \d suffices for the thread number because it is below 8.
    const std::regex whole(R"(^\[[^\]]+\] INFO: thread \d line \d+ of a longer text$)");
    for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(OfxLog, SuiteFailuresAreLoggedWithTheirName) {
    TempDir dir;
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", (dir / "ofx.log").c_str(), 1);
        // kOfxStatErrFormat is logged and raised as a suite exception; kOfxStatErrMemory is raised
        // as std::bad_alloc and logs nothing.
        EXPECT_THROW(OFX::throwSuiteStatusException(kOfxStatErrFormat), OFX::Exception::Suite);
        EXPECT_THROW(OFX::throwSuiteStatusException(kOfxStatErrMemory), std::bad_alloc);
    });
    std::ifstream in(dir / "ofx.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The message begins with a line feed, so it spans two lines; out of memory writes nothing.
    ASSERT_EQ(lines.size(), 2u);
    // The message starts with a line feed, so its first line ends right after the level tag.
    EXPECT_TRUE(lines[0].ends_with("] INFO: "));
    EXPECT_EQ(lines[1], "Threw suite exception kOfxStatErrFormat:");
}

// The host's property suite is put in place of the support layer's, so OFX::PropertySet calls
// reach host_props, and the fault map makes each named property's calls return the status given
// for it.
TEST(OfxLog, PropertyFailuresAreLoggedAndRaisedByStatus) {
    TempDir dir;
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", (dir / "ofx.log").c_str(), 1);
        ofx::host::Host host;
        OFX::Private::suites().property =
            static_cast<OfxPropertySuiteV1*>(const_cast<void*>(host.fetch_suite(kOfxPropertySuite, 1)));
        // One property of each kind, each of dimension 1.
        ofx::host::PropertySet host_props("sample", {ofx::host::int_prop("i", 1, {0}), ofx::host::double_prop("d", 1, {0}),
                                                     ofx::host::string_prop("s", 1, {""}), ofx::host::pointer_prop("p", 1)});
        const OFX::PropertySet props(host_props.handle());
        const std::map<std::string, OfxStatus> faults{{"i", kOfxStatErrBadIndex}, {"d", kOfxStatErrUnknown},
                                                      {"s", kOfxStatErrValue}, {"p", kOfxStatErrMemory}};
        ofx::host::PropertySet::set_faults(&faults);
        // Status decides the exception: kOfxStatErrBadIndex gives Suite, kOfxStatErrUnknown gives
        // PropertyUnknownToHost, kOfxStatErrValue gives PropertyValueIllegalToHost,
        // kOfxStatErrMemory gives std::bad_alloc.
        EXPECT_THROW(props.propSetInt("i", 3), OFX::Exception::Suite);
        EXPECT_THROW(props.propSetDouble("d", 0.5), OFX::Exception::PropertyUnknownToHost);
        EXPECT_THROW(props.propSetString("s", "x"), OFX::Exception::PropertyValueIllegalToHost);
        EXPECT_THROW(props.propSetPointer("p", nullptr), std::bad_alloc);
        // Reads that may go without the value: the default, and one information line per name.
        EXPECT_EQ(props.propGetInt("i", 0, false), 0);
        EXPECT_EQ(props.propGetString("s", 1, false), "");
        EXPECT_EQ(props.propGetDouble("d", 0, false), 0.0);
        EXPECT_EQ(props.propGetPointer("p", 0, false), nullptr);
        EXPECT_EQ(props.propGetDimension("i", false), 0);
        EXPECT_EQ(props.propGetInt("i", 0, false), 0);
        // The same reads with the default third argument raise, by the same mapping as the sets.
        EXPECT_THROW(props.propGetInt("i"), OFX::Exception::Suite);
        EXPECT_THROW(props.propGetString("s", 1), OFX::Exception::PropertyValueIllegalToHost);
        EXPECT_THROW(props.propGetDouble("d"), OFX::Exception::PropertyUnknownToHost);
        EXPECT_THROW(props.propGetPointer("p"), std::bad_alloc);
        EXPECT_THROW(props.propGetDimension("i"), OFX::Exception::Suite);
        EXPECT_THROW(props.propReset("d"), OFX::Exception::PropertyUnknownToHost);
        // Clears the faults so later host property calls in this child behave normally.
        ofx::host::PropertySet::set_faults(nullptr);
    });
    std::ifstream in(dir / "ofx.log");
    std::vector<std::string> lines;
    // Strips the "[stamp] " prefix; a line without "] ", such as the second line of a
    // suite-exception message, is kept whole.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("] ") == std::string::npos ? 0 : line.find("] ") + 2));
    // Each failed set or get writes one error line; kOfxStatErrBadIndex ones add the two-line
    // suite-exception message, and kOfxStatErrMemory ones add nothing after their error line.
    const std::vector<std::string> expected{
        "ERROR : Failed on setting int property i[0] to 3, host returned status kOfxStatErrBadIndex (10);",
        "INFO: ",
        "Threw suite exception kOfxStatErrBadIndex:",
        "ERROR : Failed on setting double property d[0] to 0.500000, host returned status kOfxStatErrUnknown;",
        "ERROR : Failed on setting string property s[0] to x, host returned status kOfxStatErrValue;",
        "ERROR : Failed on setting pointer property p[0] to (nil), host returned status kOfxStatErrMemory;",
        "INFO: Host gave no value for property i (status kOfxStatErrBadIndex); going on with the default.",
        "INFO: Host gave no value for property s (status kOfxStatErrValue); going on with the default.",
        "INFO: Host gave no value for property d (status kOfxStatErrUnknown); going on with the default.",
        "ERROR : Failed on getting int property i[0], host returned status kOfxStatErrBadIndex;",
        "INFO: ",
        "Threw suite exception kOfxStatErrBadIndex:",
        "ERROR : Failed on getting string property s[1], host returned status kOfxStatErrValue;",
        "ERROR : Failed on getting double property d[0], host returned status kOfxStatErrUnknown;",
        "ERROR : Failed on fetching dimension for property i, host returned status kOfxStatErrBadIndex.",
        "INFO: ",
        "Threw suite exception kOfxStatErrBadIndex:",
        "ERROR : Failed on reseting property d to its defaults, host returned status kOfxStatErrUnknown.",
    };
    // Whole-vector equality checks the order and the count as well as the text.
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace korvell::test
