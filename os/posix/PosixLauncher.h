#pragma once

#include <map>
#include <string>
#include <vector>

namespace korvell::platform::posix {

/// Starts a program with posix_spawn and waits for it to end. Errors come back as values; the
/// profile layer's launcher (platform/Launcher.h) turns them into its errors and log lines.
class Launcher {
public:
    /// What one launch gave.
    struct Exit {
        /// 0 when the program started, else the errno of the failed start.
        int start_error = 0;
        /// The child's process id, -1 when it did not start.
        int process_id = -1;
        /// The exit code, 128 + the signal number for a program killed by a signal, or -1 when it
        /// did not start or the host reaped it first.
        int status = -1;
    };

    /// True, and the path stored, when `path` (UTF-8) is an existing regular file this process
    /// may read and execute; false leaves the stored path unchanged.
    bool set_executable(const std::string& path);
    void set_arguments(const std::vector<std::string>& arguments);
    /// Adds or replaces an environment entry for the program only.
    void set_environment(const std::string& name, const std::string& value);
    /// Starts the program with this process's descriptors beyond 0-2 closed, and waits for it.
    Exit launch() const;

    /// The program path followed by each argument in double quotes after a blank, as logs and
    /// error messages show the launch.
    std::string command_line() const;

private:
    std::string program_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string> environment_;
};

} // namespace korvell::platform::posix
