#pragma once

#include <cstdint>
#include <string>

namespace korvell {

/// Replaces `source` with the kernel source embedded in the module (one preprocessed OpenCL C
/// text) and returns its source key, the FNV-1a 64-bit hash of the text.
std::uint64_t load_embedded_kernel_source(std::string& source);

/// The folder of the compiled-program cache. Until set_kernel_cache_dir is called it is
/// default_kernel_cache_dir(), created with mode 0700 on first use.
std::string kernel_cache_dir();

/// Sets the compiled-program cache folder for the whole process (the plug-in's load action
/// points it into the user container). An empty string turns the disk cache off.
void set_kernel_cache_dir(const std::string& folder);

/// Returns to default_kernel_cache_dir(), as before the load action.
void use_default_kernel_cache_dir();

/// $XDG_CACHE_HOME/korvell/opencl_cache, else ~/.cache/korvell/opencl_cache; empty when the user
/// has no cache folder. Never a shared folder such as /tmp: a binary planted there would run as
/// the user's code.
std::string default_kernel_cache_dir();

} // namespace korvell
