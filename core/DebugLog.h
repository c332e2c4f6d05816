#pragma once

#include <string>

namespace korvell {

/// Appends "[<UTC time>] INFO: <text>" to the plug-in's debug log. The log is the file named by
/// KORVELL_LOGFILE, else <temp folder>/KorvellPluginLog.txt; nothing is written when it cannot be
/// opened. Safe from any thread: each call writes one whole line.
void debug_log_info(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Appends "[<UTC time>] ERROR : <text>" when `condition` holds.
void debug_log_error(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// The file the debug log writes to.
std::string debug_log_path();

} // namespace korvell
