#pragma once

#include "core/State.h"
#include "framework/processor/Filter.h"

#include <memory>
#include <string>

namespace korvell {

class ClippingColorsKernel;
class FalseColorsKernel;
class GateWeaveKernel;
class OutputBlendKernel;
class StreamTransform;
class TextureHolder;

namespace processor {

/// The last chain of a frame ("Post Filter"), after the base chain. The constructor makes kernels
/// only for the tools the State carries, so a panel the build lacks costs nothing; `update`
/// switches them with the user's settings.
///
/// Order: output blend, gate weave, inverse stream transform, false colours, clipping colours,
/// forward stream transform. The blend comes before the weave so that it mixes two pictures that
/// have not moved. The transform pair around the monitors (see the constructor for why) comes
/// only with a monitor and an input or camera record, and is on when the monitor is; with both
/// monitors the clipping one decides, its update being the last.
///
/// The gate weave reads other pixels: run in place behind another step, it works from a copy of
/// its source (GateWeaveKernel does so). No locks: one thread builds, updates and runs a Post.
class Post : public Filter {
public:
    /// `blend_source` is what the output blend mixes with (the film processor passes its own
    /// source). Kernel failures pass out as the GPU layer's exceptions.
    Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
         const std::shared_ptr<TextureHolder>& blend_source, const std::shared_ptr<TextureHolder>& destination,
         bool wait_until_completed, const std::string& library_path);
    ~Post() override;

    /// Hands the State to the kernels that take it and sets the steps' enabled flags. The gate
    /// weave keeps the State it was built with (a Post lives for one frame).
    void update(const State& state);
    /// Replaces the output blend's blend source; nothing without an output blend.
    void set_blend_source(const std::shared_ptr<TextureHolder>& texture);

    /// The kernels; empty when the State did not have the tool.
    const std::shared_ptr<OutputBlendKernel>& output_blend_kernel() const { return output_blend_; }
    const std::shared_ptr<GateWeaveKernel>& gate_weave_kernel() const { return gate_weave_; }
    const std::shared_ptr<StreamTransform>& inverse_transform() const { return inverse_transform_; }
    const std::shared_ptr<StreamTransform>& forward_transform() const { return forward_transform_; }
    const std::shared_ptr<FalseColorsKernel>& false_colors_kernel() const { return false_colors_; }
    const std::shared_ptr<ClippingColorsKernel>& clipping_colors_kernel() const { return clipping_colors_; }

private:
    std::shared_ptr<StreamTransform> inverse_transform_;
    std::shared_ptr<StreamTransform> forward_transform_;
    std::shared_ptr<FalseColorsKernel> false_colors_;
    std::shared_ptr<ClippingColorsKernel> clipping_colors_;
    std::shared_ptr<OutputBlendKernel> output_blend_;
    std::shared_ptr<GateWeaveKernel> gate_weave_;
};

} // namespace processor
} // namespace korvell
