#pragma once

#include "platform/Launcher.h"

#include <map>

namespace korvell::platform::posix {

/// Launcher over posix_spawn and waitpid.
class Launcher : public LauncherProtocol {
public:
    Error set_executable(const std::string& path) override;
    void set_arguments(const std::vector<std::string>& arguments) override;
    Error launch() override;
    void set_exit_handler(std::function<void(int, int)> handler) override;
    void set_environment(const std::string& name, const std::string& value) override;

    /// The program path followed by each argument in double quotes after a blank, as logs and
    /// error messages show the launch.
    std::string command_line() const;

private:
    std::string program_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string> environment_;
    std::function<void(int, int)> exit_handler_;
};

} // namespace korvell::platform::posix
