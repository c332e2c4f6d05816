/*
 * Merges channel planes back into its destination, one kernel run per channel that has a plane,
 * each updating the destination in place. The holder and transform can be replaced between runs;
 * the source is always cleared, since only the destination is read and written. No holder leaves
 * the destination untouched.
 */
#include "gpu/channels/ChannelsOutput.h"

#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

ChannelsOutput::ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                               const std::shared_ptr<ChannelsHolder>& channels, const ChannelsTransform& transform,
                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "one_channel_to_image", nullptr, destination, wait_until_completed, library_path),
      channels_(channels), transform_(transform) {
    set_lane_wise(true);
}

// Whatever source is given, the base keeps none.
void ChannelsOutput::set_source(const std::shared_ptr<TextureHolder>&) { Kernel::set_source(nullptr); }

void ChannelsOutput::set_transform(const ChannelsTransform& transform) { transform_ = transform; }

void ChannelsOutput::set_channels(const std::shared_ptr<ChannelsHolder>& channels) { channels_ = channels; }

const ChannelsTransform& ChannelsOutput::get_transform() const { return transform_; }

void ChannelsOutput::process() {
    const auto destination = get_destination();
    if (!destination) throw std::runtime_error("ChannelsOutput: process needs a destination");
    // A missing holder is not an error: nothing is written.
    if (!channels_) return;
    for (std::size_t i = 0; i < channels_->size(); ++i) {
        const auto& plane = channels_->get_channel(i);
        // A channel without a plane is skipped and the destination keeps that channel's values.
        if (!plane) continue;
        execute_sized_by_block([&](CommandEncoder& encoder) {
            // The destination is updated in place, one channel per run.
            encoder.set(destination, 0);
            encoder.set(plane, 1);
            encoder.set(static_cast<std::int32_t>(channels_->get_width(i)), 2);
            encoder.set(static_cast<std::int32_t>(channels_->get_height(i)), 3);
            encoder.set(static_cast<std::int32_t>(i), 4);
            encoder.set(transform_.slope(i), 5);
            encoder.set(transform_.offset(i), 6);
            // With apply_on_output off, every channel gets 0 and the transform is skipped.
            encoder.set(static_cast<std::uint32_t>(transform_.apply_on_output ? transform_.enabled[i] : 0), 7);
            encoder.set(transform_.direction, 8);
            encoder.set(transform_.type, 9);
            // The grid follows the destination, while arguments 2 and 3 give the plane's smaller
            // size for the kernel to stretch.
            return CommandEncoder::Size::From(destination);
        });
    }
}

} // namespace korvell
