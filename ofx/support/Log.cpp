#include "ofx/support/Log.h"

#include "core/FileHelpers.h"
#include "core/VFormat.h"
#include "os/Environment.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace OFX::Log {

namespace {

std::string choose_path() {
    // Set but empty counts as set: that is how a user switches the log off.
    if (const char* file = std::getenv("OFX_PLUGIN_LOGFILE")) return file;
    return korvell::platform::temp_folder() + "/ofxTestLog.txt";
}

struct log_stream {
    std::mutex mutex;
    korvell::file_handle file;
};

log_stream& stream() {
    static log_stream log;
    return log;
}

void write_line(const char* level, const char* format, va_list args) noexcept try {
    char stamp[80] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d.%X", &local);

    std::string line = std::string("[") + stamp + "] " + level + korvell::vformat(format, args);
    line += '\n';

    auto& log = stream();
    std::lock_guard lock(log.mutex);
    // A file that cannot be opened drops this line; the next line tries again.
    if (!log.file) log.file = korvell::open_file(path(), "a+");
    if (!log.file) return;
    std::fwrite(line.data(), 1, line.size(), log.file.get());
    std::fflush(log.file.get());
} catch (...) {
    // The log never raises: it runs in destructors and on the way out of the entry points.
    // Without memory for the line, the line is dropped.
}

} // namespace

const std::string& path() {
    static const std::string file = choose_path();
    return file;
}

void print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line("INFO: ", format, args);
    va_end(args);
}

void warning(bool condition, const char* format, ...) {
    if (!condition) return;
    va_list args;
    va_start(args, format);
    write_line("WARNING : ", format, args);
    va_end(args);
}

void error(bool condition, const char* format, ...) {
    if (!condition) return;
    va_list args;
    va_start(args, format);
    write_line("ERROR : ", format, args);
    va_end(args);
}

} // namespace OFX::Log
