#pragma once

#include "gpu/textures/TextureStorage.h"
#include "gpu/opencl/Handle.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

namespace korvell::opencl {

/// The process-wide kernel-map mutex. It guards the kernel and program maps, every Function
/// construction and every kernel run from argument setting through enqueue (and the wait of a
/// waiting command). The program mutex is only ever taken inside it. Not recursive.
std::mutex& kernel_map_mutex();

/// OpenCL kernels by context, device, texture storage and kernel name (the storage decides how the
/// program is built, and tests may switch it within a process). Entries are keyed by the context
/// and device rather than by a queue's address, and keep a reference to the context: a freed queue's address
/// may be reused by a new queue of another context, but a retained context's address cannot.
/// Every queue of one context and device shares the kernels, which is safe because arguments are
/// captured at enqueue and both happen under kernel_map_mutex(). Never emptied while the process
/// runs. Callers hold kernel_map_mutex().
class KernelMap {
public:
    static KernelMap& instance();

    kernel_handle find(cl_context context, cl_device_id device, TextureStorage storage, const std::string& name) const;
    void store(cl_context context, cl_device_id device, TextureStorage storage, const std::string& name,
               kernel_handle kernel);

private:
    struct Entry {
        context_handle context;
        std::unordered_map<std::string, kernel_handle> kernels;
    };
    std::map<std::tuple<cl_context, cl_device_id, TextureStorage>, Entry> entries_;
};

} // namespace korvell::opencl
