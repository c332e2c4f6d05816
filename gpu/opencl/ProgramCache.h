#pragma once

#include "gpu/textures/TextureStorage.h"
#include "gpu/opencl/Handle.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace korvell::impl {
struct Function;
}

namespace korvell::opencl {

/// The largest cache entry read: programs of this build take a few megabytes on CPU devices, and
/// a larger or empty entry is no entry.
inline constexpr std::uint64_t max_cached_program_bytes = std::uint64_t{256} << 20;

/// Every program build uses these options; a device whose textures are buffers adds
/// texture_buffers_option (gpu/opencl/TextureStorage.h).
inline constexpr const char* kernel_build_options =
    "-cl-std=CL2.0 -cl-kernel-arg-info -cl-unsafe-math-optimizations -cl-single-precision-constant";

/// The build options of a program whose textures are stored as `storage`.
std::string program_build_options(TextureStorage storage);

/// The key of the program built from a source with key `source_key` for `storage`: the source key
/// itself for images, else the hash of the source continued over the buffer definition, so that
/// the two forms never share a cached binary.
std::uint64_t program_key(std::uint64_t source_key, TextureStorage storage);

/// The cache folder for the next build: the folder set by set_kernel_cache_dir as it is, or the
/// default folder, created with mode 0700 when missing.
std::string cache_dir_for_build();

/// clBuildProgram for one device, tried once more after a failure: the runtime's kernel-compiler
/// cache is shared by every process of the user, and a build racing another process's write of the
/// same entry can fail once. Returns the last status.
cl_int build_program(cl_program program, cl_device_id device, const std::string& options);

/// The build log of the program for the device; empty when the runtime gives none.
std::string program_build_log(cl_program program, cl_device_id device);

/// Taken around program creation and build, always inside kernel_map_mutex().
std::mutex& program_mutex();

/// Test hook: the cache sees `version` as the driver version (CL_DRIVER_VERSION) of every device,
/// as after a driver update; empty gives back the runtime's own.
void set_driver_version_for_testing(const std::string& version);

/// The program of the function's context, device and source, loaded from the disk cache or built
/// on first use and kept for the life of the process. Call with kernel_map_mutex() held.
/// Throws std::runtime_error.
program_handle get_program(const impl::Function& function);

/// "<16 hex digits of the source key>_<hex of the device name's hash, unpadded>".
std::string program_cache_file_name(std::uint64_t source_key, const std::string& device_name);

/// CL_DEVICE_NAME, up to its first zero byte. Throws "Unable to get OpenCL device info".
std::string device_name(cl_device_id device);

struct built_program {
    program_handle program;
    /// True when the program came from a cache file rather than from the source.
    bool from_cache = false;
};

/// Loads the cached binary of `source` for the device from `cache_dir` and builds it; when there
/// is none, or the runtime rejects it (the file is then deleted), builds the source and stores
/// its binary (written to a temporary name and renamed). An entry records the platform name and
/// version, the device name and version, the driver version and the build options it was built
/// with; an entry made under anything else is no entry, and the build replaces it in place. An empty `cache_dir`, or a folder that
/// is missing, not a folder, not the user's own or writable by everyone, disables the disk cache.
/// `source_key` names the cache file and must tell apart everything that changes the binary
/// (program_key). Takes program_mutex(). Throws std::runtime_error when the source cannot be built.
built_program load_or_build_program(cl_context context, cl_device_id device, const std::string& source,
                                    std::uint64_t source_key, const std::string& cache_dir,
                                    const std::string& library_path, const std::string& kernel_name,
                                    const std::string& build_options = kernel_build_options);

/// The symbol lookup path of a non-empty library path: the data symbol is the path with '.' and
/// '/' replaced by '_', its 32-bit length the same name followed by "_len". Throws
/// std::runtime_error.
std::string load_source_from_symbols(const std::string& library_path);

} // namespace korvell::opencl
