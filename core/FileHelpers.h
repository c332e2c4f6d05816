#pragma once

#include "core/Error.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace korvell {

/// Access modes of `check_file_access`; the values are those of POSIX access().
enum file_access_mode : int {
    access_exists = 0,
    access_write = 2,
    access_read = 4,
    access_read_write = 6,
};

/// Code 0 when the path has the requested access, else 605 naming the path.
Error check_file_access(const std::string& path, int mode);

/// Creates the folder and its missing parents; code 0 when it exists afterwards, else 400 with
/// the system's message.
Error create_directories(const std::string& path);

struct file_closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
/// Sole owner of an open C file.
using file_handle = std::unique_ptr<std::FILE, file_closer>;

/// Opens a file by UTF-8 path with an fopen mode ("ab", "rb", ...); the descriptor is not
/// inherited by child processes. Empty when the file cannot be opened.
file_handle open_file(const std::string& path, const char* mode);

/// Current time in whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t current_log_time();

/// "%Y-%m-%d %H:%M:%S %Z" of the UTC time; the decimal seconds when the value has no UTC form.
std::string format_timestamp(std::int64_t seconds);

/// The part after the last '/' or '\' (stored Windows paths use backslashes).
std::string file_name_of(std::string_view path);

/// The part before the last '.', or the whole name when it has none.
std::string remove_extension(std::string_view name);

} // namespace korvell
