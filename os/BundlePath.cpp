/*
 * Finds the OpenFX bundle folder that holds the loaded module. dladdr on an address inside this
 * module gives the module's file name, and realpath resolves it to a full path.
 * bundle_path_of_module then walks three folders up and checks that they are named Linux-x86-64,
 * Contents and something ending in .ofx.bundle. bundle_path works this out once and falls back to
 * the fixed install folder.
 */
#include "os/BundlePath.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace korvell::platform {

namespace {

// Everything before the last '/', or empty when there is none: "/a/b/m.so" gives "/a/b", and "/x"
// gives "".
std::string_view parent_of(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view last_component(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string loaded_module_path() {
    Dl_info info{};
    // Any address inside this module identifies it.
    if (dladdr(reinterpret_cast<const void*>(&bundle_path), &info) == 0 || !info.dli_fname) return {};
    // With a null buffer, realpath allocates the result with malloc, so std::free releases it.
    // When realpath fails, the name as dladdr gave it is used instead.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string(info.dli_fname);
}

} // namespace

std::string bundle_path_of_module(std::string_view module_path) {
    const auto arch_dir = parent_of(module_path);
    const auto contents_dir = parent_of(arch_dir);
    const auto bundle_dir = parent_of(contents_dir);
    // For "/opt/X.ofx.bundle/Contents/Linux-x86-64/m.so" the three parents end in Linux-x86-64,
    // Contents and X.ofx.bundle, so "/opt/X.ofx.bundle" is returned.
    if (last_component(arch_dir) != "Linux-x86-64" || last_component(contents_dir) != "Contents") return {};
    if (!last_component(bundle_dir).ends_with(".ofx.bundle")) return {};
    return std::string(bundle_dir);
}

std::string bundle_path() {
    // Worked out on the first call only; each later call returns a copy of the same string.
    static const std::string path = [] {
        auto found = bundle_path_of_module(loaded_module_path());
        return found.empty() ? std::string(fallback_bundle_path) : found;
    }();
    return path;
}

} // namespace korvell::platform
