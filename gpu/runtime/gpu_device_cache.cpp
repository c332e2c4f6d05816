/*
 * Keeps every enumerated OpenCL device and, for each device, one or more pools of lendable command
 * queues. devices_ is filled once in the constructor and only read afterwards, so get_device_list
 * reads it without a lock. items_ grows at run time, so every access to it holds items_mutex_. The
 * public class forwards each call to its shared implementation, and gpu_device_cache_instance
 * supplies the single static object.
 */
#include "gpu/runtime/gpu_device_cache.h"

#include "core/DebugLog.h"
#include "gpu/impl/gpu_device_cache.h"

#include <cstdint>

namespace korvell {

namespace impl {

using opencl::clHelper::Device;

// A device whose pool throws is logged and skipped, so devices_ may list devices that have no
// entry in items_.
gpu_device_cache::gpu_device_cache() : devices_(opencl::clHelper::all_devices()) {
    for (const auto& device : devices_) {
        try {
            items_.push_back(std::make_shared<opencl::gpu_device_item>(device));
        } catch (const std::exception& error) {
            debug_log_error(true, "gpu_device_cache::gpu_device_cache: %s", error.what());
        }
    }
}

std::vector<const void*> gpu_device_cache::get_device_list(int kind_mask) const {
    std::vector<const void*> list;
    for (const auto& device : devices_)
        if (opencl::clHelper::device_kind_of(device.get()) & kind_mask) list.push_back(device.get());
    // The fallback is tied to the GPU bit: a mask of 4 on a machine without a GPU returns only the
    // CPUs, with no fallback.
    if (list.empty() && (kind_mask & opencl::clHelper::kind_gpu))
        for (const auto& device : devices_) list.push_back(device.get());
    return list;
}

const void* gpu_device_cache::get_device(const void* device_id) const {
    const std::lock_guard lock(items_mutex_);
    // Searches pools only, so a device that was enumerated but never got a pool yields null.
    for (const auto& item : items_)
        if (item->device()->clDeviceID == device_id) return item->device().get();
    return nullptr;
}

const void* gpu_device_cache::get_default_device() const {
    const std::lock_guard lock(items_mutex_);
    // back() is the most recently appended pool, so a pool that get_command_queue creates becomes
    // the new default.
    return items_.empty() ? nullptr : items_.back()->device().get();
}

void* gpu_device_cache::get_command_queue(const void* device_id) {
    const std::lock_guard lock(items_mutex_);
    // A device can own several pools. Each one is asked in turn, and acquire_queue returning null
    // means that pool has no free queue.
    for (const auto& item : items_) {
        // The non-null test keeps a record with a null id from matching a null argument.
        if (item->device()->clDeviceID && item->device()->clDeviceID == device_id) {
            if (cl_command_queue queue = item->acquire_queue()) return queue;
        }
    }
    // Reached only when all pools of the device are lent out, or when it has none. For example,
    // once sixteen queues are lent, the seventeenth request appends a second pool.
    for (const auto& device : devices_) {
        if (device->clDeviceID && device->clDeviceID == device_id) {
            // A failure here throws before anything is appended.
            auto item = std::make_shared<opencl::gpu_device_item>(device);
            items_.push_back(item);
            return item->acquire_queue();
        }
    }
    return nullptr;
}

bool gpu_device_cache::release_command_queue(const void* command_queue) {
    if (!command_queue) return false;
    const std::lock_guard lock(items_mutex_);
    for (const auto& item : items_)
        if (item->release_queue(command_queue)) return true;
    return false;
}

} // namespace impl

gpu_device_cache::gpu_device_cache() : impl_(std::make_shared<impl::gpu_device_cache>()) {}

gpu_device_cache::~gpu_device_cache() = default;

std::vector<const void*> gpu_device_cache::get_device_list(int kind_mask) const {
    return impl_->get_device_list(kind_mask);
}

// The mask 6 combines GPU (2) and CPU (4).
std::vector<const void*> gpu_device_cache::get_default_device_list() const { return get_device_list(6); }

const void* gpu_device_cache::get_device(const void* device_id) const { return impl_->get_device(device_id); }

const void* gpu_device_cache::get_default_device() const { return impl_->get_default_device(); }

void* gpu_device_cache::get_command_queue(const void* device_id) { return impl_->get_command_queue(device_id); }

void* gpu_device_cache::get_default_command_queue() {
    const void* device = get_default_device();
    return device ? get_command_queue(get_device_id(device)) : nullptr;
}

bool gpu_device_cache::release_command_queue(const void* command_queue) {
    return impl_->release_command_queue(command_queue);
}

const void* get_device_id(const void* device_handle) {
    // Null maps to all bits set rather than to null, so it never equals a null id, which the
    // lookups skip.
    if (!device_handle) return reinterpret_cast<const void*>(UINTPTR_MAX);
    return static_cast<const opencl::clHelper::Device*>(device_handle)->clDeviceID;
}

gpu_device_cache& gpu_device_cache_instance() {
    // A function-local static is initialised once, in a thread-safe way. If its constructor
    // throws, the object counts as not made and the next call builds it again.
    static gpu_device_cache cache;
    return cache;
}

} // namespace korvell
