/*
 * Appends timestamped, level-tagged lines to one shared log file. log_file opens the file once, in
 * append mode, on first use, and pairs it with a mutex. write_line builds the whole line outside
 * the lock, then writes and flushes it under the lock, so lines from concurrent callers never
 * interleave. debug_log_info and debug_log_error pass their variadic arguments to write_line, the
 * latter only when its condition is true.
 */
#include "core/DebugLog.h"

#include "core/FileHelpers.h"
#include "core/VFormat.h"
#include "os/Environment.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace korvell {

namespace {

struct debug_log_file {
    std::mutex mutex;
    file_handle file;
};

// Opened once, on first use, so no static initialiser reads the environment.
debug_log_file& log_file() {
    static debug_log_file log{{}, open_file(debug_log_path(), "ab")};
    return log;
}

void write_line(const char* level, const char* format, va_list args) {
    auto& log = log_file();
    // When the open failed, every later call also returns here, because the static is initialised
    // only once and the open is never retried.
    if (!log.file) return;

    std::string line = "[" + format_timestamp(current_log_time()) + "] " + level + vformat(format, args);
    line += '\n';

    std::lock_guard lock(log.mutex);
    std::fwrite(line.data(), 1, line.size(), log.file.get());
    std::fflush(log.file.get());
}

} // namespace

std::string debug_log_path() {
    if (auto path = platform::getenv_utf8("KORVELL_LOGFILE"); !path.empty()) return path;
    return platform::temp_folder() + "/KorvellPluginLog.txt";
}

void debug_log_info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line("INFO: ", format, args);
    va_end(args);
}

void debug_log_error(bool condition, const char* format, ...) {
    if (!condition) return;
    va_list args;
    va_start(args, format);
    write_line("ERROR : ", format, args);
    va_end(args);
}

} // namespace korvell
