#pragma once

#include "gpu/channels/ChannelsHolder.h"
#include "gpu/channels/ChannelsTransform.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Writes channel planes back into the channels of its destination (bicubically stretched when a
/// plane is smaller), applying the transform when `apply_on_output` is set. A channel without a
/// plane keeps the destination's value. Kernel: "one_channel_to_image"
/// (gpu/kernels/channel_utils.h).
class ChannelsOutput : public Kernel {
public:
    ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                   const std::shared_ptr<ChannelsHolder>& channels, const ChannelsTransform& transform,
                   bool wait_until_completed, const std::string& library_path);

    /// One run per channel that has a plane, in channel order.
    void process() override;
    /// The merge reads only its destination: the source is cleared.
    void set_source(const std::shared_ptr<TextureHolder>& source) override;

    virtual void set_transform(const ChannelsTransform& transform);
    virtual void set_channels(const std::shared_ptr<ChannelsHolder>& channels);
    virtual const ChannelsTransform& get_transform() const;

private:
    std::shared_ptr<ChannelsHolder> channels_;
    ChannelsTransform transform_;
};

} // namespace korvell
