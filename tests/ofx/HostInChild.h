#pragma once

#include "ofx/support/HostSuites.h"
#include "tests/ofx/InChild.h"
#include "tests/support/TempDir.h"
#include "tools/ofx-host/Host.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace korvell::test {

/// The host description is read once per process: runs `check` in a child process whose support
/// layer has a host made for it (`prepare` changes it first) and its OFX log in a file of its own,
/// whose path `check` receives. Nothing is loaded yet: `check` runs the Load it needs.
template <typename Prepare, typename Check>
void load_in_child(ofx::host::HostOptions options, Prepare prepare, Check check) {
    TempDir dir;
    in_child([&] {
        ::setenv("OFX_PLUGIN_LOGFILE", (dir / "ofx.log").c_str(), 1);
        ofx::host::Host host(options);
        prepare(host);
        OFX::Private::setHost(host.ofx_host());
        check(dir / "ofx.log");
    });
}

inline std::vector<std::string> log_lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// True when some line of the log ends with `text`.
inline bool log_has(const std::string& path, const std::string& text) {
    for (const auto& line : log_lines_of(path))
        if (line.ends_with(text)) return true;
    return false;
}

} // namespace korvell::test
