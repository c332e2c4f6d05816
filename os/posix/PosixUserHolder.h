#pragma once

#include <string>

namespace korvell::platform::posix {

/// The user container on Linux: the root folder is <base>/korvell/<container id>, where the
/// base is KORVELL_USER_LOCAL (made absolute), else $XDG_DATA_HOME, else $HOME/.local/share.
class UserHolder {
public:
    /// Creates the root folder with its parents. Without a usable base folder, or when the folder
    /// cannot be made, `error` says why; the root path is then "/korvell/<id>" when there was no
    /// base folder, and nothing is created for it.
    explicit UserHolder(std::string container_id);

    const std::string& get_container_id() const noexcept { return container_id_; }
    const std::string& get_root_path() const noexcept { return root_path_; }
    /// Empty when the root folder exists; else why it could not be made, as a log line's text.
    const std::string& error() const noexcept { return error_; }

    /// The base folder as the environment gives it now: absolute, without trailing separators
    /// ("" for the file-system root itself); empty when there is no usable one.
    static std::string base_folder(bool& usable);

private:
    std::string container_id_;
    std::string root_path_;
    std::string error_;
};

} // namespace korvell::platform::posix
