#pragma once

#include "core/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvell::platform {

/// Starts a helper program and blocks until it has ended.
class LauncherProtocol {
public:
    /// Code 0 when `path` is an existing, readable and executable file; 602 otherwise, and
    /// the stored path is left unchanged.
    virtual Error set_executable(const std::string& path) = 0;
    /// The program's arguments, each passed to it as one argv entry (no shell, no quoting).
    virtual void set_arguments(const std::vector<std::string>& arguments) = 0;
    /// Starts the program, waits for it to end and calls the exit handler. Code 500 when the
    /// program could not be started.
    virtual Error launch() = 0;
    /// Called once per launch: (process id, exit status) after the program has ended, or
    /// (-1, -1) when it could not be started. The status is the exit code, 128 + the signal
    /// number for a program killed by a signal, or -1 when the host reaped it first.
    virtual void set_exit_handler(std::function<void(int, int)> handler) = 0;
    /// Adds or replaces an environment entry for the program only; this process's environment
    /// is never changed.
    virtual void set_environment(const std::string& name, const std::string& value) = 0;
    virtual ~LauncherProtocol() = default;
};

namespace impl {
class Launcher;
}

/// The launcher of this platform: one per launch, made on the caller's stack.
class Launcher final : public LauncherProtocol {
public:
    Launcher();
    ~Launcher() override;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    Error set_executable(const std::string& path) override;
    void set_arguments(const std::vector<std::string>& arguments) override;
    Error launch() override;
    void set_exit_handler(std::function<void(int, int)> handler) override;
    void set_environment(const std::string& name, const std::string& value) override;

private:
    std::unique_ptr<impl::Launcher> impl_;
};

} // namespace korvell::platform
