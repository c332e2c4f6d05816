/*
 * Splits its source into channel planes. The desc follows each new source's size while the scales
 * and active flags stay as constructed. The holder is made lazily in process() and dropped when a
 * source of another size, or none, is set, so the next process() makes new planes. Each existing
 * plane gets one kernel run sized to that plane, with the transform's parameters for that channel.
 */
#include "gpu/channels/ChannelsInput.h"

#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

ChannelsInput::ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const ChannelsTransform& transform, const std::array<ChannelsDesc::Scale, 4>& scale,
                             const std::array<bool, 4>& active, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, "image_to_one_channel", source, nullptr, wait_until_completed, library_path),
      active_(active), transform_(transform) {
    set_lane_wise(true);
    desc_.scale = scale;
    // A missing source leaves a 0 x 0 desc; process() refuses to run without a source anyway.
    desc_.width = source ? source->get_width() : 0;
    desc_.height = source ? source->get_height() : 0;
}

void ChannelsInput::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
    if (source) {
        desc_.width = source->get_width();
        desc_.height = source->get_height();
        // Only the size is compared, since scales and active flags never change after
        // construction.
        if (channels_ && (channels_->get_desc().width != desc_.width || channels_->get_desc().height != desc_.height))
            channels_.reset();
    } else {
        channels_.reset();
    }
}

void ChannelsInput::set_destination(const std::shared_ptr<TextureHolder>&) { Kernel::set_destination(nullptr); }

void ChannelsInput::set_transform(const ChannelsTransform& transform) { transform_ = transform; }

const ChannelsTransform& ChannelsInput::get_transform() const { return transform_; }

const std::shared_ptr<ChannelsHolder>& ChannelsInput::get_channels() const { return channels_; }

void ChannelsInput::process() {
    const auto source = get_source();
    if (!source) throw std::runtime_error("ChannelsInput: process needs a source");
    // Planes made here are kept until a source change of size drops them.
    if (!channels_) channels_ = ChannelsHolder::Make(get_command_queue(), desc_, active_);
    for (std::size_t i = 0; i < channels_->size(); ++i) {
        const auto& plane = channels_->get_channel(i);
        if (!plane) continue;
        // The kernel takes the plane's size as signed 32-bit arguments.
        const auto width = static_cast<std::int32_t>(channels_->get_width(i));
        const auto height = static_cast<std::int32_t>(channels_->get_height(i));
        execute_sized_by_block([&](CommandEncoder& encoder) {
            encoder.set(source, 0);
            encoder.set(plane, 1);
            encoder.set(width, 2);
            encoder.set(height, 3);
            encoder.set(static_cast<std::int32_t>(i), 4);
            encoder.set(transform_.slope(i), 5);
            encoder.set(transform_.offset(i), 6);
            // When apply_on_input is off, every channel is passed 0, which switches the transform
            // off for the split.
            encoder.set(static_cast<std::uint32_t>(transform_.apply_on_input ? transform_.enabled[i] : 0), 7);
            encoder.set(transform_.direction, 8);
            encoder.set(transform_.type, 9);
            // One work item per plane float, not per source texel, so a smaller plane samples the
            // source.
            return CommandEncoder::Size{static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 1};
        });
    }
}

} // namespace korvell
