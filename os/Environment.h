#pragma once

#include <string>

namespace korvell::platform {

/// The variable's value, or the empty string when it is unset, empty or not valid UTF-8.
std::string getenv_utf8(const char* name);

/// The temporary folder: $TEMP, else $TMPDIR, else "/tmp"; no trailing separator.
std::string temp_folder();

/// The per-user local application-data folder: $XDG_DATA_HOME, else $HOME/.local/share;
/// empty when neither is set.
std::string local_app_data_folder();

/// The per-user cache folder: $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is set.
std::string user_cache_folder();

} // namespace korvell::platform
