/*
 * Adapts the POSIX launcher to LauncherProtocol. The public Launcher forwards every call to an
 * impl object it owns. The impl turns a rejected path into not_found and a failed start into
 * launch_failed with a logged command line. It passes each launch's outcome to the exit handler.
 */
#include "platform/Launcher.h"

#include "core/DebugLog.h"
#include "os/posix/PosixLauncher.h"

#include <cstring>

namespace korvell::platform {

namespace impl {

/// The profile layer's view of a launch over the Linux launcher: its errors, log lines and exit
/// handler.
class Launcher final {
public:
    Error set_executable(const std::string& path) {
        // The underlying launcher keeps its earlier path when this check fails, so a previously
        // accepted program stays set.
        if (!spawner_.set_executable(path)) return Error{ErrorCode::not_found};
        return {};
    }
    void set_arguments(const std::vector<std::string>& arguments) { spawner_.set_arguments(arguments); }
    void set_environment(const std::string& name, const std::string& value) {
        spawner_.set_environment(name, value);
    }
    void set_exit_handler(std::function<void(int, int)> handler) { exit_handler_ = std::move(handler); }

    Error launch() {
        const auto exit = spawner_.launch();
        if (exit.start_error != 0) {
            const auto command_line = spawner_.command_line();
            // The log line shows the quoted command line, with strerror giving the start errno as
            // text.
            debug_log_error(true, "Launcher::launch: %s could not be started: %s", command_line.c_str(),
                            std::strerror(exit.start_error));
            // The handler also hears about a failed start, as (-1, -1), before the error is
            // returned. So a set handler is called once for every launch.
            if (exit_handler_) exit_handler_(-1, -1);
            return {ErrorCode::launch_failed, format_error_message("CreateProcess failed for %s", command_line.c_str())};
        }
        // exit.status may itself be -1 when the host reaped the child, so a real process id can
        // arrive with status -1.
        if (exit_handler_) exit_handler_(exit.process_id, exit.status);
        return {};
    }

private:
    posix::Launcher spawner_;
    std::function<void(int, int)> exit_handler_;
};

} // namespace impl

// The impl is allocated here, and the destructor is defaulted in this file, where impl::Launcher
// is a complete type.
Launcher::Launcher() : impl_(std::make_unique<impl::Launcher>()) {}
Launcher::~Launcher() = default;

Error Launcher::set_executable(const std::string& path) { return impl_->set_executable(path); }
void Launcher::set_arguments(const std::vector<std::string>& arguments) { impl_->set_arguments(arguments); }
Error Launcher::launch() { return impl_->launch(); }
void Launcher::set_exit_handler(std::function<void(int, int)> handler) { impl_->set_exit_handler(std::move(handler)); }
void Launcher::set_environment(const std::string& name, const std::string& value) {
    impl_->set_environment(name, value);
}

} // namespace korvell::platform
