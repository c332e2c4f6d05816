/*
 * Serialises all use of Exiv2's XMP toolkit. The lock function takes one process-wide mutex. On
 * its first call only, and while that mutex is held, it routes Exiv2's log into the debug log at
 * warning level and initialises the XMP parser.
 */
#include "platform/profiles/XmpToolkit.h"

#include "core/DebugLog.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // Exiv2 0.27 still declares std::auto_ptr
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <string>

namespace korvell::platform::impl {

namespace {

void log_exiv2_message(int level, const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Error level and above go to the error log; lower levels go to the info log.
    if (level >= Exiv2::LogMsg::error)
        debug_log_error(true, "Exiv2: %s", text.c_str());
    else
        debug_log_info("Exiv2: %s", text.c_str());
}

} // namespace

std::unique_lock<std::mutex> lock_xmp_toolkit() {
    static std::mutex mutex;
    std::unique_lock lock(mutex);
    static const bool initialised = [] {
        Exiv2::LogMsg::setHandler(&log_exiv2_message);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        return Exiv2::XmpParser::initialize();
    }();
    (void)initialised;
    // Returning the lock moves it to the caller, so the mutex stays held until the caller's lock
    // is destroyed or unlocked.
    return lock;
}

} // namespace korvell::platform::impl
