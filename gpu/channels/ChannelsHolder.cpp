/*
 * Make returns the impl holder, which at construction derives one desc per channel with that
 * plane's width and height and takes a pool buffer for each active plane that is not empty. Every
 * getter then reads those descs and buffers by index through at(), so a bad index throws.
 */
#include "gpu/channels/ChannelsHolder.h"

#include "gpu/textures/BufferPool.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/impl/ChannelsHolder.h"

namespace korvell {

ChannelsHolder::~ChannelsHolder() = default;

std::shared_ptr<ChannelsHolder> ChannelsHolder::Make(const void* command_queue, const ChannelsDesc& desc,
                                                     const std::array<bool, 4>& active) {
    return std::make_shared<impl::ChannelsHolder>(command_queue, desc, active);
}

namespace impl {

ChannelsHolder::ChannelsHolder(const void* command_queue, const ChannelsDesc& desc, const std::array<bool, 4>& active)
    : Command(command_queue, false), active_(active), desc_(desc) {
    for (std::size_t i = 0; i < 4; ++i) {
        // The copy keeps all four scales; only width and height are replaced by the plane's size.
        channel_descs_[i] = desc;
        channel_descs_[i].width = desc.plane_width(i);
        channel_descs_[i].height = desc.plane_height(i);
        const std::size_t bytes = channel_descs_[i].width * channel_descs_[i].height * sizeof(float);
        // 1920 x 1080 with factors 0.5 gives 960 x 540, so 2,073,600 bytes; a width of 1 with
        // factor 0.5 floors to 0 and gets no buffer, as does any inactive channel.
        if (bytes > 0 && active_[i]) channels_[i] = buffer_pool_instance().make(command_queue, bytes);
    }
}

std::size_t ChannelsHolder::get_width(std::size_t channel) const { return channel_descs_.at(channel).width; }
std::size_t ChannelsHolder::get_height(std::size_t channel) const { return channel_descs_.at(channel).height; }
// Read from the creation desc; each per-channel desc holds the same scales.
ChannelsDesc::Scale ChannelsHolder::get_scale(std::size_t channel) const { return desc_.scale.at(channel); }
const ChannelsDesc& ChannelsHolder::get_desc() const { return desc_; }
std::shared_ptr<MemoryHolder>& ChannelsHolder::get_channel(std::size_t channel) { return channels_.at(channel); }
const std::shared_ptr<MemoryHolder>& ChannelsHolder::get_channel(std::size_t channel) const {
    return channels_.at(channel);
}
std::size_t ChannelsHolder::size() const { return channels_.size(); }

} // namespace impl
} // namespace korvell
