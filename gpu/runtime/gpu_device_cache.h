#pragma once

#include <memory>
#include <vector>

namespace korvell {

namespace impl {
class gpu_device_cache;
}

/// The process-wide cache of OpenCL devices, each with a context and a pool of sixteen command
/// queues that render threads borrow when the host lends none. A device's pool grows by another
/// context with sixteen queues when all of its queues are lent.
///
/// Device handles are opaque pointers to the cache's device records; a device's identity across
/// this interface is its OpenCL device id (get_device_id). Device kinds: 2 GPU, 4 CPU, 8 other.
class gpu_device_cache {
public:
    /// Enumerates every device of every platform and makes one pool per device; a device whose
    /// context or queues cannot be made is logged and left without a pool. Throws
    /// std::runtime_error when the enumeration fails.
    gpu_device_cache();
    virtual ~gpu_device_cache();

    /// Handles of the devices whose kind has a bit in the mask, in enumeration order. When GPUs
    /// are asked for and the machine has none, every device is listed instead, so that the render
    /// path runs on CPU-only machines.
    virtual std::vector<const void*> get_device_list(int kind_mask) const;
    /// get_device_list(6).
    virtual std::vector<const void*> get_default_device_list() const;
    /// The handle of the device with that id that has a pool; null when there is none.
    virtual const void* get_device(const void* device_id) const;
    /// The device whose pool was made last; null when there is no pool.
    virtual const void* get_default_device() const;
    /// A queue of that device, now lent to the caller until release_command_queue; null when no
    /// device has that id. Throws std::runtime_error when a new pool cannot be made.
    virtual void* get_command_queue(const void* device_id);
    virtual void* get_default_command_queue();
    /// Gives a lent queue back; false when no pool holds it.
    virtual bool release_command_queue(const void* command_queue);

private:
    std::shared_ptr<impl::gpu_device_cache> impl_;
};

/// The device's OpenCL id, or a value with all bits set for a null handle.
const void* get_device_id(const void* device_handle);

/// The one cache of the process, made on first use (thread-safe) and destroyed at exit. When the
/// construction throws, the exception leaves here and the next call tries again.
gpu_device_cache& gpu_device_cache_instance();

} // namespace korvell
