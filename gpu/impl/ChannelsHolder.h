#pragma once

#include "gpu/channels/ChannelsHolder.h"
#include "gpu/runtime/Command.h"

#include <array>
#include <memory>

namespace korvell::impl {

/// The Command only carries the queue the buffers are made on.
class ChannelsHolder final : public korvell::ChannelsHolder, public korvell::Command {
public:
    ChannelsHolder(const void* command_queue, const ChannelsDesc& desc, const std::array<bool, 4>& active);

    std::size_t get_width(std::size_t channel) const override;
    std::size_t get_height(std::size_t channel) const override;
    ChannelsDesc::Scale get_scale(std::size_t channel) const override;
    const ChannelsDesc& get_desc() const override;
    std::shared_ptr<MemoryHolder>& get_channel(std::size_t channel) override;
    const std::shared_ptr<MemoryHolder>& get_channel(std::size_t channel) const override;
    std::size_t size() const override;

private:
    std::array<std::shared_ptr<MemoryHolder>, 4> channels_;
    std::array<bool, 4> active_;
    ChannelsDesc desc_;
    /// Each a copy of desc_ whose width and height are that channel's plane size.
    std::array<ChannelsDesc, 4> channel_descs_;
};

} // namespace korvell::impl
