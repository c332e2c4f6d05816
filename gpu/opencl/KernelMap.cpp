/*
 * Holds the kernel map singleton and the mutex that callers hold around it. find returns a copy of
 * a stored kernel or an empty handle; store adds or replaces one.
 */
#include "gpu/opencl/KernelMap.h"

namespace korvell::opencl {

std::mutex& kernel_map_mutex() {
    static std::mutex mutex;
    return mutex;
}

KernelMap& KernelMap::instance() {
    // Never destroyed: releasing OpenCL objects during process exit races the runtime's own teardown.
    static KernelMap* map = new KernelMap();
    return *map;
}

kernel_handle KernelMap::find(cl_context context, cl_device_id device, TextureStorage storage,
                             const std::string& name) const {
    const auto entry = entries_.find({context, device, storage});
    if (entry == entries_.end()) return {};
    const auto kernel = entry->second.kernels.find(name);
    // The returned copy holds its own reference.
    return kernel == entry->second.kernels.end() ? kernel_handle{} : kernel->second;
}

void KernelMap::store(cl_context context, cl_device_id device, TextureStorage storage, const std::string& name,
                      kernel_handle kernel) {
    // operator[] makes the entry on first store; its context is retained only then.
    auto& entry = entries_[{context, device, storage}];
    if (!entry.context) entry.context = context_handle::Retained(context);
    // Storing a name again replaces the kernel and releases the old reference.
    entry.kernels[name] = std::move(kernel);
}

} // namespace korvell::opencl
