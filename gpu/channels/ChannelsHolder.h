#pragma once

#include "gpu/channels/ChannelsDesc.h"

#include <array>
#include <cstddef>
#include <memory>

namespace korvell {

class MemoryHolder;

/// Four single-channel float planes on the device. A channel that is not active, or whose plane
/// is empty, has no buffer. Channel indexes outside 0..3 throw std::out_of_range.
class ChannelsHolder : public std::enable_shared_from_this<ChannelsHolder> {
public:
    virtual std::size_t get_width(std::size_t channel) const = 0;
    virtual std::size_t get_height(std::size_t channel) const = 0;
    virtual ChannelsDesc::Scale get_scale(std::size_t channel) const = 0;
    /// The desc given at creation.
    virtual const ChannelsDesc& get_desc() const = 0;
    /// Empty when the channel has no plane.
    virtual std::shared_ptr<MemoryHolder>& get_channel(std::size_t channel) = 0;
    virtual const std::shared_ptr<MemoryHolder>& get_channel(std::size_t channel) const = 0;
    /// Always 4.
    virtual std::size_t size() const = 0;
    virtual ~ChannelsHolder();

    /// Device-only buffers of each active channel's plane size (no buffer for an empty plane),
    /// from the buffer pool (gpu/textures/BufferPool.h): their contents are undefined. Throws
    /// std::runtime_error when a buffer cannot be allocated.
    static std::shared_ptr<ChannelsHolder> Make(const void* command_queue, const ChannelsDesc& desc,
                                                const std::array<bool, 4>& active);
};

} // namespace korvell
