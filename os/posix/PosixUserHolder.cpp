#include "os/posix/PosixUserHolder.h"

#include "os/Environment.h"
#include "os/Utf8.h"

#include <filesystem>
#include <mutex>

namespace korvell::platform::posix {

namespace {

/// One lock for every container of the process: two containers may share parent folders.
std::mutex& container_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string without_trailing_separators(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

std::string UserHolder::base_folder(bool& usable) {
    usable = false;
    std::string base;
    if (auto local = getenv_utf8("KORVELL_USER_LOCAL"); !local.empty()) {
        // A relative setting is taken against the host's current folder once, here, so that
        // the container does not move when the host changes folder later.
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(std::filesystem::path(local), ec);
        if (ec) return {};
        base = absolute.string();
    } else {
        base = local_app_data_folder();
    }
    // XDG_DATA_HOME must be absolute; a relative one would depend on the host's current folder.
    if (base.empty() || base.front() != '/') return {};
    usable = true;
    return without_trailing_separators(std::move(base));
}

UserHolder::UserHolder(std::string container_id) : container_id_(std::move(container_id)) {
    bool usable = false;
    const auto base = base_folder(usable);
    root_path_ = base + "/korvell/" + container_id_;
    if (!usable) {
        error_ = "UserPosix container storage " + root_path_ +
                 " has no base folder: KORVELL_USER_LOCAL, XDG_DATA_HOME and HOME give no absolute folder";
        return;
    }
    std::lock_guard lock(container_mutex());
    const auto native = utf8_to_native(root_path_);
    std::error_code ec = native.empty() ? std::make_error_code(std::errc::invalid_argument) : std::error_code{};
    if (!ec) std::filesystem::create_directories(native, ec);
    // An existing non-folder at the path is not reported by create_directories itself.
    if (!ec && !std::filesystem::is_directory(native, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) error_ = "UserPosix container storage " + root_path_ + " could not be created: " + ec.message();
}

} // namespace korvell::platform::posix
