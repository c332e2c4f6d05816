#include "platform/Launcher.h"

#include "platform/posix/PosixLauncher.h"

namespace korvell::platform {

namespace impl {
class Launcher final : public posix::Launcher {};
} // namespace impl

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
