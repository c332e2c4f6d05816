#pragma once

#include "gpu/runtime/ResourcePool.h"
#include "gpu/textures/TextureDesc.h"

#include <cstdint>
#include <memory>

namespace korvell {

class TextureHolder;

/// The process-wide pool beneath TextureHolder::Make. A texture whose last owner lets go waits
/// idle for the next request of an equal description (sizes, channels, pixel format, type and
/// memory flags: the label does not count) on the same command queue, context and texture
/// storage, so frame after frame the same device memory serves instead of fresh allocations.
/// Re-use stays on one in-order queue, whose earlier work on the texture runs first; textures
/// that kernels of other queues were given, and textures of out-of-order queues, are released
/// normally. Bounded by count and bytes (least recently handed back released first) and locked.
/// The idle bytes are also bounded by a share of the device's memory, the smallest device's when
/// textures of several devices are pooled: the host needs the rest of a graphics card.
class texture_pool {
public:
    using Limits = ResourcePoolLimits;
    /// A UHD frame of the heavy chain (grain, halation, bloom) hands back about 2 GB of
    /// intermediate textures: with less room idle, every frame would allocate again what the
    /// last one let go.
    static constexpr Limits default_limits{64, std::uint64_t{3} << 30};
    /// At most a quarter of a device's global memory is kept idle.
    static constexpr std::uint64_t device_share = 4;

    /// A texture of `desc` on the queue with the contents Make describes (none, host memory, or a
    /// device buffer or image); an idle one when there is one. When the device is out of memory,
    /// the idle textures are released and the allocation is tried once more. Throws what
    /// opencl::TextureHolder throws.
    std::shared_ptr<TextureHolder> make(const void* command_queue, const TextureDesc& desc, const float* from_memory,
                                        bool is_device_memory);

    ResourcePoolStats stats() const;
    void reset_peak();
    /// Releases every idle texture.
    void clear();
    /// Releases the idle textures of one command queue (before the queue is given up for good).
    void clear_queue(const void* command_queue);
    void set_limits(Limits limits);
    Limits limits() const;

    texture_pool();
    ~texture_pool();
    texture_pool(const texture_pool&) = delete;
    texture_pool& operator=(const texture_pool&) = delete;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

/// The process-wide pool, made on first use.
texture_pool& texture_pool_instance();

} // namespace korvell
