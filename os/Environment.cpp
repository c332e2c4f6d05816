/*
 * Reads folder locations from environment variables. Only values that are valid UTF-8 are kept,
 * and trailing slashes are trimmed. Each public function tries its variables in a fixed order
 * before a HOME-relative or fixed default.
 */
#include "os/Environment.h"

#include "os/Utf8.h"

#include <cstdlib>

namespace korvell::platform {

namespace {

std::string without_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string folder_from(const char* variable, const char* home_relative) {
    if (auto value = getenv_utf8(variable); !value.empty()) return without_trailing_separators(value);
    // HOME is trimmed before the relative part is added, so HOME=/home/u/ gives
    // "/home/u/.local/share" with no doubled slash.
    if (auto home = getenv_utf8("HOME"); !home.empty()) return without_trailing_separators(home) + home_relative;
    return {};
}

} // namespace

std::string getenv_utf8(const char* name) {
    const char* value = std::getenv(name);
    return value ? utf8_to_native(value) : std::string();
}

std::string temp_folder() {
    for (const char* variable : {"TEMP", "TMPDIR"}) {
        if (auto value = getenv_utf8(variable); !value.empty()) return without_trailing_separators(value);
    }
    return "/tmp";
}

std::string local_app_data_folder() { return folder_from("XDG_DATA_HOME", "/.local/share"); }

std::string user_cache_folder() { return folder_from("XDG_CACHE_HOME", "/.cache"); }

} // namespace korvell::platform
