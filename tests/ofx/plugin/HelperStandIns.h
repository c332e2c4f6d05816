#pragma once

// The helper programs of a test bundle: a stand-in script copied into Contents/apps under each
// program's name, and what it recorded when it ran (see HelperStandIn.sh).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef KORVELL_HELPER_STAND_IN
#error "KORVELL_HELPER_STAND_IN must name the stand-in script of the helper programs"
#endif

namespace korvell::test {

inline constexpr const char* lut_generator = "Cubewright";
inline constexpr const char* profile_fetcher = "Reelkeeper";

/// Copies the stand-in into <bundle>/Contents/apps/<program>, executable.
inline void install_stand_in(const std::filesystem::path& bundle, const std::string& program) {
    namespace fs = std::filesystem;
    const fs::path apps = bundle / "Contents" / "apps";
    fs::create_directories(apps);
    fs::copy_file(KORVELL_HELPER_STAND_IN, apps / program, fs::copy_options::overwrite_existing);
    ::chmod((apps / program).c_str(), 0755);
}

/// Makes the stand-in of `program` exit with `status` from now on.
inline void set_stand_in_exit(const std::filesystem::path& bundle, const std::string& program, int status) {
    std::ofstream(bundle / "Contents" / "apps" / (program + ".exit")) << status << '\n';
}

/// What one run of a stand-in left.
struct StandInRun {
    bool ran = false;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    /// The copy of the preset file and its permission bits ("600"), when it was given one.
    std::optional<std::string> preset;
    std::string preset_mode;
};

inline std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

/// The last run of `program` in the bundle; the record is removed, so the next call sees only a
/// later run.
inline StandInRun take_stand_in_run(const std::filesystem::path& bundle, const std::string& program) {
    const std::filesystem::path base = bundle / "Contents" / "apps" / program;
    StandInRun run;
    const auto argv = read_text(base.string() + ".argv");
    if (!argv) return run;
    run.ran = true;
    run.arguments = split_nul(*argv);
    for (const auto& entry : split_nul(read_text(base.string() + ".env").value_or(""))) {
        const auto equals = entry.find('=');
        if (equals != std::string::npos) run.environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    run.preset = read_text(base.string() + ".preset");
    run.preset_mode = read_text(base.string() + ".mode").value_or("");
    while (!run.preset_mode.empty() && run.preset_mode.back() == '\n') run.preset_mode.pop_back();
    for (const char* suffix : {".argv", ".env", ".preset", ".mode"}) std::filesystem::remove(base.string() + suffix);
    return run;
}

} // namespace korvell::test
