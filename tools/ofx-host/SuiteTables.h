#pragma once

#include "tools/ofx-host/Host.h"

#include <string>

namespace korvell::ofx::host {

/// The suite of that name and version as this host offers it (without the functions `options`
/// withholds), or null when the host has no such suite.
const void* suite_table(const std::string& name, int version, const HostOptions& options);

} // namespace korvell::ofx::host
