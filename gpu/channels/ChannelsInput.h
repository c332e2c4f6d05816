#pragma once

#include "gpu/channels/ChannelsDesc.h"
#include "gpu/channels/ChannelsHolder.h"
#include "gpu/channels/ChannelsTransform.h"
#include "gpu/runtime/Kernel.h"

#include <array>
#include <memory>
#include <string>

namespace korvell {

/// Splits a texture into single-channel planes (of each channel's scaled size, sampled
/// bilinearly when smaller), applying the transform on the way when `apply_on_input` is set.
/// Writes no texture. Kernel: "image_to_one_channel" (gpu/kernels/channel_utils.h).
class ChannelsInput : public Kernel {
public:
    ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                  const ChannelsTransform& transform, const std::array<ChannelsDesc::Scale, 4>& scale,
                  const std::array<bool, 4>& active, bool wait_until_completed, const std::string& library_path);

    /// Makes the planes on first use (kept while the source keeps its size) and fills them.
    void process() override;
    /// Keeps the planes only when the new source has their width and height.
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    /// The split writes no texture: the destination is cleared.
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    virtual void set_transform(const ChannelsTransform& transform);
    virtual const ChannelsTransform& get_transform() const;

    /// Empty before the first process().
    const std::shared_ptr<ChannelsHolder>& get_channels() const;

private:
    ChannelsDesc desc_;
    std::array<bool, 4> active_;
    std::shared_ptr<ChannelsHolder> channels_;
    ChannelsTransform transform_;
};

} // namespace korvell
