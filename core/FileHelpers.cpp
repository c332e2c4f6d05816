/*
 * Thin POSIX and standard-library wrappers for access checks, folder creation, opening C files by
 * UTF-8 path, path splitting and UTC log timestamps. Each path-taking call first converts with
 * utf8_to_native and treats an empty result as failure before any system call.
 */
#include "core/FileHelpers.h"

#include "os/Utf8.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>

namespace korvell {

Error check_file_access(const std::string& path, int mode) {
    const auto native = platform::utf8_to_native(path);
    // An empty native path, from an empty input or a failed conversion, is reported as
    // inaccessible and never passed to access().
    if (!native.empty() && ::access(native.c_str(), mode) == 0) return {};
    return {ErrorCode::access_error,
            format_error_message("File %s could not be found or has no certain permissions", path.c_str())};
}

Error create_directories(const std::string& path) {
    const auto native = platform::utf8_to_native(path);
    // Reports the invalid-argument system text under code 400 without touching the filesystem.
    if (native.empty()) return {ErrorCode::failed, std::make_error_code(std::errc::invalid_argument).message()};
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
    // An existing non-folder at the path is not reported by create_directories itself.
    if (!ec && !std::filesystem::is_directory(native, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) return {ErrorCode::failed, ec.message()};
    return {};
}

file_handle open_file(const std::string& path, const char* mode) {
    const auto native = platform::utf8_to_native(path);
    if (native.empty() || !mode) return {};
    // "e" is glibc's close-on-exec flag: a helper program must not inherit our files.
    const std::string mode_cloexec = std::string(mode) + "e";
    return file_handle(std::fopen(native.c_str(), mode_cloexec.c_str()));
}

std::int64_t current_log_time() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    // now is returned only when it is valid and has a UTC breakdown; otherwise whole seconds from
    // system_clock are used, which count from the same 1970 epoch.
    if (now != static_cast<std::time_t>(-1) && gmtime_r(&now, &fields)) return now;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string format_timestamp(std::int64_t seconds) {
    const auto value = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // A time_t that gmtime_r cannot break down comes back as its decimal digits, so the log line
    // still carries a value.
    if (!gmtime_r(&value, &fields)) return std::to_string(seconds);
    std::ostringstream text;
    text << std::put_time(&fields, "%Y-%m-%d %H:%M:%S %Z");
    return text.str();
}

std::string file_name_of(std::string_view path) {
    const auto separator = path.find_last_of("/\\");
    // Example: 'a/b\c.txt' gives 'c.txt'; a path that ends in a separator gives an empty string.
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string remove_extension(std::string_view name) {
    // Only the last dot counts: 'clip.v2.cube' gives 'clip.v2', and '.cube' gives an empty string.
    const auto dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

} // namespace korvell
