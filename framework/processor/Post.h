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

/// The finishing chain of a frame ("Post Filter"), run by the film processor after the base
/// chain: output blend (the processed frame mixed back with the frame that entered the film
/// chain), gate weave, and the false-colour and clipping monitors between an inverse and a
/// forward stream transform of the input space. The constructor makes a kernel only for the
/// tools whose tool-present flag the State has; `update` switches the steps from the tools'
/// `enabled` flags.
///
/// Chain order: output blend, gate weave, inverse stream transform, false colours, clipping
/// colours, forward stream transform. The two transforms exist only with a monitor (and the input
/// or camera record) and follow the monitors' switches; when both monitors exist they follow the
/// clipping switch, whose update comes last.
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
