#pragma once

#include "gpu/opencl/ClHelper.h"
#include "gpu/opencl/gpu_device_item.h"

#include <memory>
#include <mutex>
#include <vector>

namespace korvell::impl {

class gpu_device_cache {
public:
    gpu_device_cache();

    std::vector<const void*> get_device_list(int kind_mask) const;
    const void* get_device(const void* device_id) const;
    const void* get_default_device() const;
    void* get_command_queue(const void* device_id);
    bool release_command_queue(const void* command_queue);

private:
    /// Guards walking and growing `items_`; pools are only appended, never removed.
    mutable std::mutex items_mutex_;
    std::vector<std::shared_ptr<opencl::gpu_device_item>> items_;
    /// Filled at construction, read-only afterwards.
    std::vector<std::shared_ptr<opencl::clHelper::Device>> devices_;
};

} // namespace korvell::impl
