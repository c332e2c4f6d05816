#pragma once

#include <string>
#include <string_view>

namespace korvell::platform {

/// Name of the plug-in's OpenFX bundle folder.
inline constexpr std::string_view bundle_name = "KorvellVarmontBreathOpenCL_x86_64_v7.ofx.bundle";

/// Where the bundle is installed when the module cannot locate itself.
inline constexpr std::string_view fallback_bundle_path =
    "/usr/OFX/Plugins/KorvellVarmontBreathOpenCL_x86_64_v7.ofx.bundle";

/// The bundle folder that holds the loaded module (no trailing separator): the module sits in
/// <bundle>/Contents/Linux-x86-64/, so the bundle is three levels above it. When this code is
/// not loaded from inside a ".ofx.bundle" (tests, tools), the fixed install folder.
std::string bundle_path();

/// The bundle folder for a module file path, or the empty string when the module does not sit
/// in <something>.ofx.bundle/Contents/Linux-x86-64/.
std::string bundle_path_of_module(std::string_view module_path);

} // namespace korvell::platform
