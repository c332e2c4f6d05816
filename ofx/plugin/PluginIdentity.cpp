/*
 * Builds the version name shown to users from the label and the version numbers.
 */
#include "ofx/plugin/PluginIdentity.h"

namespace korvell::ofx::identity {

std::string display_name(const std::string& label, int major, int minor, int micro, const std::string& pre_release,
                         int build_number) {
    std::string name = label + " " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
    // With an empty suffix the name stops at "label 7.4.1"; the build number appears only after a
    // suffix.
    if (!pre_release.empty()) name += pre_release + ".build" + std::to_string(build_number);
    return name;
}

std::string display_name() {
    return display_name(label, major_version, minor_version, micro_version, pre_release, build_number);
}

} // namespace korvell::ofx::identity
