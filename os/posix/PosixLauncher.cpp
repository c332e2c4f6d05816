/*
 * Runs a helper program through posix_spawn and waits for it to finish. Launcher stores a checked
 * program path, the argument list and environment overrides. launch turns these into
 * null-terminated argv and envp arrays, closes the child's inherited descriptors from 3 upward and
 * spawns. It returns either the start errno or the child's exit status in an Exit value.
 */
#include "os/posix/PosixLauncher.h"

#include "os/Utf8.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace korvell::platform::posix {

namespace {

// Ties init and destroy of the file-action object to a scope, so every return from launch releases
// it.
struct spawn_file_actions {
    posix_spawn_file_actions_t actions;
    spawn_file_actions() { posix_spawn_file_actions_init(&actions); }
    ~spawn_file_actions() { posix_spawn_file_actions_destroy(&actions); }
    spawn_file_actions(const spawn_file_actions&) = delete;
    spawn_file_actions& operator=(const spawn_file_actions&) = delete;
};

bool is_executable_file(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular executable file also passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

/// This process's environment with the overrides replacing entries of the same name.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // An entry without '=' gives npos from find, so the whole entry counts as its name.
        const auto name = text.substr(0, text.find('='));
        // Entries named in the overrides are dropped here and added back below. An override of
        // PATH therefore replaces the inherited PATH instead of adding a second one.
        if (!overrides.contains(std::string(name))) entries.emplace_back(text);
    }
    for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into `strings`, which must outlive the result and must not be resized
// meanwhile. The trailing null ends the array, as the spawn call requires.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

/// Waits for the child; -1 when the host reaped it before us (a SIGCHLD handler or SIG_IGN).
int wait_for_exit_status(pid_t child) {
    int status = 0;
    for (;;) {
        // Only EINTR retries the wait. Any other failure, such as the child already being reaped,
        // means no status can be read.
        if (::waitpid(child, &status, 0) == child) break;
        if (errno == EINTR) continue;
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 reports 128 + 9 = 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

bool Launcher::set_executable(const std::string& path) {
    const auto native = utf8_to_native(path);
    if (native.empty() || !is_executable_file(native)) return false;
    program_ = native;
    return true;
}

void Launcher::set_arguments(const std::vector<std::string>& arguments) { arguments_ = arguments; }

void Launcher::set_environment(const std::string& name, const std::string& value) { environment_[name] = value; }

std::string Launcher::command_line() const {
    std::string line = program_;
    // The quotes are for display only. The real launch passes each argument to the program
    // unchanged, as its own argv entry.
    for (const auto& argument : arguments_) line += " \"" + argument + "\"";
    return line;
}

Launcher::Exit Launcher::launch() const {
    std::vector<std::string> argv_strings;
    argv_strings.reserve(arguments_.size() + 1);
    // argv[0] is the program path itself, followed by the stored arguments.
    argv_strings.push_back(program_);
    argv_strings.insert(argv_strings.end(), arguments_.begin(), arguments_.end());
    auto argv = pointers_to(argv_strings);
    auto environment_strings = child_environment(environment_);
    auto envp = pointers_to(environment_strings);

    // The host's descriptors (project files, sockets, GPU handles) stay with the host.
    spawn_file_actions file_actions;
    // Every descriptor from 3 upward is closed in the child, which keeps standard input, output
    // and error.
    posix_spawn_file_actions_addclosefrom_np(&file_actions.actions, 3);

    pid_t child = -1;
    // With no executable set, ENOENT is reported without calling posix_spawn.
    const int result = program_.empty()
                           ? ENOENT
                           : ::posix_spawn(&child, program_.c_str(), &file_actions.actions, nullptr, argv.data(),
                                           envp.data());
    if (result != 0) return {.start_error = result};
    // The status is collected before returning, so launch blocks until the child has ended.
    return {.start_error = 0, .process_id = static_cast<int>(child), .status = wait_for_exit_status(child)};
}

} // namespace korvell::platform::posix
