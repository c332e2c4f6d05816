#include "gpu/runtime/KernelProgram.h"

#include "core/StringHash.h"
#include "os/Environment.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

extern "C" {
// Defined in EmbeddedKernelSource.cpp.
extern const char korvell_kernel_source[];
extern const unsigned char korvell_kernel_source_length[4];
}

namespace korvell {

namespace {

std::mutex cache_dir_mutex;
std::optional<std::string> cache_dir_setting;

/// Creates every missing folder of the path with mode 0700; existing folders are left as they are.
void create_private_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (slash == std::string::npos) return;
    }
}

} // namespace

std::uint64_t load_embedded_kernel_source(std::string& source) {
    std::int32_t length = 0;
    std::memcpy(&length, korvell_kernel_source_length, sizeof(length)); // little-endian on every target we build
    source.assign(korvell_kernel_source, length > 0 ? static_cast<std::size_t>(length) : 0);
    static const std::uint64_t key = string_hash(source);
    return key;
}

std::string kernel_cache_dir() {
    const std::lock_guard lock(cache_dir_mutex);
    return cache_dir_setting ? *cache_dir_setting : default_kernel_cache_dir();
}

void set_kernel_cache_dir(const std::string& folder) {
    const std::lock_guard lock(cache_dir_mutex);
    cache_dir_setting = folder;
}

void use_default_kernel_cache_dir() {
    const std::lock_guard lock(cache_dir_mutex);
    cache_dir_setting.reset();
}

std::string default_kernel_cache_dir() {
    const std::string base = platform::user_cache_folder();
    return base.empty() ? std::string() : base + "/korvell/opencl_cache";
}

namespace opencl {

/// The cache folder for a build: the folder set by the load action as it is, or the default,
/// created private on first use.
std::string cache_dir_for_build() {
    const std::lock_guard lock(cache_dir_mutex);
    if (cache_dir_setting) return *cache_dir_setting;
    std::string folder = default_kernel_cache_dir();
    if (!folder.empty()) create_private_folders(folder);
    return folder;
}

} // namespace opencl

} // namespace korvell
