#include "platform/posix/PosixUserHolder.h"

#include "core/DebugLog.h"
#include "core/FileHelpers.h"
#include "platform/os/Environment.h"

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
        debug_log_error(true,
                        "UserPosix container storage %s has no base folder: KORVELL_USER_LOCAL, XDG_DATA_HOME "
                        "and HOME give no absolute folder",
                        root_path_.c_str());
        return;
    }
    std::lock_guard lock(container_mutex());
    if (const auto error = create_directories(root_path_)) {
        debug_log_error(true, "UserPosix container storage %s could not be created: %s", root_path_.c_str(),
                        error.message().c_str());
    }
}

} // namespace korvell::platform::posix
