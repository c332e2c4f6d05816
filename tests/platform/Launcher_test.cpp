/*
 * Checks Launcher, which starts a helper program with given arguments and extra environment
 * variables and reports its end through an exit handler. Each test writes a shell script into a
 * temporary folder; the script records its arguments, QT_SCALE_FACTOR and open descriptors in
 * record.txt beside itself, and the test reads that file after launch() returns. The calls go
 * set_executable, then the optional setters, then launch(), and the tests expect the handler to
 * have run by the time launch() returns.
 */
#include "platform/Launcher.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace korvell::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

// A stand-in helper program: records its arguments (one per line), its QT_SCALE_FACTOR and the
// descriptors it holds open, then exits with the code in EXIT_CODE (0 by default).
std::string write_stand_in(const TempDir& dir, const std::string& name) {
    const auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n"
                           "out=\"$(dirname \"$0\")/record.txt\"\n"
                           ": > \"$out\"\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                           "printf 'QT=%s\\n' \"${QT_SCALE_FACTOR-unset}\" >> \"$out\"\n"
                           // Listed into a file first: a pipeline would give the shell itself pipe
                           // descriptors while ls reads its table.
                           "ls /proc/$$/fd > \"$out.fds\"\n"
                           "printf 'FDS=%s \\n' \"$(tr '\\n' ' ' < \"$out.fds\")\" >> \"$out\"\n"
                           "exit ${EXIT_CODE:-0}\n";
    ::chmod(path.c_str(), 0755);
    // The script is made executable so that set_executable accepts it.
    return path;
}

std::string read_record(const TempDir& dir) {
    std::ifstream in(dir / "record.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Launcher, MissingOrNonExecutableProgramIsNotFound) {
    TempDir dir;
    const auto plain = dir / "plain";
    std::ofstream(plain) << "data";
    ::chmod(plain.c_str(), 0644);
    // A missing file, a file without execute permission and a folder all give the same error,
    // value 602.
    for (const auto& path : {dir / "Reelkeeper", plain, dir.str()}) {
        SCOPED_TRACE(path);
        Launcher launcher;
        const auto error = launcher.set_executable(path);
        EXPECT_EQ(error.value(), 602);
        EXPECT_EQ(error.message(), "Unknown error");
    }
}

TEST(Launcher, PassesArgumentsVerbatimAndEnvironmentToChildOnly) {
    TempDir dir;
    const auto program = write_stand_in(dir, "Cube wright");
    // Cleared in the test process, so any value the script sees can only come from
    // set_environment.
    ScopedEnv qt("QT_SCALE_FACTOR", std::nullopt);

    Launcher launcher;
    ASSERT_FALSE(launcher.set_executable(program));
    // Quotes, shell metacharacters and an empty string must each reach the program as one
    // unchanged argument.
    launcher.set_arguments({"-c", "com.korvell.varmont_breath.v7", "with \"quote\"", "$HOME; rm -rf /", ""});
    launcher.set_environment("QT_SCALE_FACTOR", "1");
    int calls = 0, pid = 0, status = -2;
    launcher.set_exit_handler([&](int p, int s) {
        ++calls;
        pid = p;
        status = s;
    });
    EXPECT_FALSE(launcher.launch());

    EXPECT_EQ(calls, 1);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(status, 0);
    const auto record = read_record(dir);
    // The record opens with the arguments one per line, so the empty argument shows as an empty
    // line before QT=.
    EXPECT_EQ(record.substr(0, record.find("QT=")),
              "-c\ncom.korvell.varmont_breath.v7\nwith \"quote\"\n$HOME; rm -rf /\n\n");
    EXPECT_NE(record.find("QT=1\n"), std::string::npos);
    // The variable was set for the child only; the test process still has none.
    EXPECT_EQ(std::getenv("QT_SCALE_FACTOR"), nullptr);
}

TEST(Launcher, ExitHandlerGetsRealStatus) {
    TempDir dir;
    const auto program = write_stand_in(dir, "Reelkeeper");
    Launcher launcher;
    ASSERT_FALSE(launcher.set_executable(program));
    launcher.set_environment("EXIT_CODE", "3");
    int status = -2;
    launcher.set_exit_handler([&](int, int s) { status = s; });
    EXPECT_FALSE(launcher.launch());
    // The handler gets the plain exit code 3, not a raw wait status.
    EXPECT_EQ(status, 3);
}

TEST(Launcher, HostDescriptorsAreNotInherited) {
    TempDir dir;
    const auto program = write_stand_in(dir, "Reelkeeper");
    // Opened without O_CLOEXEC, so only the launcher can keep it from the child. It must be 3 or
    // above so that it cannot be confused with the standard streams.
    const int inheritable = ::open((dir / "host-file").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(inheritable, 3);
    Launcher launcher;
    ASSERT_FALSE(launcher.set_executable(program));
    EXPECT_FALSE(launcher.launch());
    ::close(inheritable);
    const auto record = read_record(dir);
    const auto fds = record.substr(record.find("FDS="));
    // The record lists numbers separated by spaces, so searching with a space on each side matches
    // whole numbers only; for example, 3 does not match inside 13.
    EXPECT_EQ(fds.find(" " + std::to_string(inheritable) + " "), std::string::npos) << fds;
}

TEST(Launcher, FailedStartCallsHandlerOnceWithMinusOnes) {
    TempDir dir;
    const auto program = write_stand_in(dir, "Cubewright");
    Launcher launcher;
    ASSERT_FALSE(launcher.set_executable(program));
    launcher.set_arguments({"--title"});
    ::unlink(program.c_str());  // gone between the check and the launch
    int calls = 0, pid = 0, status = 0;
    launcher.set_exit_handler([&](int p, int s) {
        ++calls;
        pid = p;
        status = s;
    });
    const auto error = launcher.launch();
    // A failed start gives value 500 and a message naming the program and its quoted arguments.
    EXPECT_EQ(error.value(), 500);
    EXPECT_EQ(error.message(), "Korvell error: CreateProcess failed for " + program + " \"--title\"");
    // The handler still runs exactly once, with -1 for both the pid and the status.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(status, -1);
}

TEST(Launcher, LaunchWithoutExecutableFailsAndWithoutHandlerCallsNothing) {
    Launcher launcher;
    // Without set_executable, launch() fails with 500. No handler was set, so none is called.
    EXPECT_EQ(launcher.launch().value(), 500);
}

} // namespace
} // namespace korvell::platform
