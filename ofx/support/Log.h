#pragma once

#include <string>

/// The OpenFX layer's own log, apart from the plug-in's debug log: the file named by
/// OFX_PLUGIN_LOGFILE (even when empty, which silences it), else <temp folder>/ofxTestLog.txt.
/// Lines are "[<local time>] <LEVEL> <text>"; each call writes one whole line, from any thread.
namespace OFX::Log {

void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// The file the log writes to; chosen on first use and kept for the life of the process.
const std::string& path();

} // namespace OFX::Log
