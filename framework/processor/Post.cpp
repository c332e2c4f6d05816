/*
 * Builds the post chain from a State: each tool the State includes gets a kernel that is appended
 * as a step, and the Post also keeps its own pointer to it. Those pointers let update push new
 * settings into the kernels and switch their steps by object identity through Filter::set_enabled.
 * Tools the State lacks leave their pointer empty, and every later use checks for that. The stream
 * transforms are built only together with a monitor, and always as a pair.
 */
#include "framework/processor/Post.h"

#include "framework/gate/GateWeaveKernel.h"
#include "framework/look/ClippingColorsKernel.h"
#include "framework/look/FalseColorsKernel.h"
#include "framework/look/OutputBlendKernel.h"
#include "framework/look/StreamTransform.h"

namespace korvell::processor {

Post::Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& blend_source, const std::shared_ptr<TextureHolder>& destination,
           bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name_ = "Post Filter";
    if (state.output.include) {
        output_blend_ = std::make_shared<OutputBlendKernel>(command_queue, state, blend_source, nullptr, nullptr,
                                                            wait_until_completed, library_path);
        // The blend step stays enabled for the whole life of the Post; update never switches it,
        // it only hands the kernel the State.
        add(output_blend_, true);
    }
    if (state.gate_weave.include) {
        gate_weave_ =
            std::make_shared<GateWeaveKernel>(command_queue, state, nullptr, nullptr, wait_until_completed, library_path);
        add(gate_weave_, true);
    }

    const bool false_colors = state.output.false_colors.include;
    const bool clipping_colors = state.output.clipping_colors.include;
    // With neither monitor there is nothing for the transform pair to surround, so construction
    // ends here and no transform is made.
    if (!false_colors && !clipping_colors) return;
    // The monitors judge the picture in the working form that the base chain's input transform
    // gives: into it before them, back into the input space after them.
    if (state.input.camera.include || state.input.include) {
        // Both directions use the State's input space and a factor of 1.0, and they start without
        // textures.
        const auto transform = [&](int direction) {
            return std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, state.input.space, direction,
                                                     1.0f, wait_until_completed, library_path);
        };
        if (!inverse_transform_) {
            inverse_transform_ = transform(StreamTransform::inverse);
            add(inverse_transform_, true);
        }
        // The forward transform is made now but appended only after the monitors, so that the
        // monitors sit between the two transforms.
        if (!forward_transform_) forward_transform_ = transform(StreamTransform::forward);
    }
    if (false_colors) {
        false_colors_ = std::make_shared<FalseColorsKernel>(command_queue, FalseColorsKernel::Options{true}, source,
                                                            nullptr, wait_until_completed, library_path);
        add(false_colors_, true);
    }
    if (clipping_colors) {
        clipping_colors_ = std::make_shared<ClippingColorsKernel>(
            command_queue, ClippingColorsKernel::Thresholds{0.0f, 1.0f}, source, nullptr, wait_until_completed,
            library_path);
        add(clipping_colors_, true);
    }
    if (forward_transform_) add(forward_transform_, true);
}

Post::~Post() {
    // Drops the Post's own references; the chain's steps hold their own shared pointers to the
    // kernels.
    gate_weave_.reset();
    output_blend_.reset();
    clipping_colors_.reset();
    false_colors_.reset();
    forward_transform_.reset();
    inverse_transform_.reset();
}

void Post::update(const State& state) {
    // The output blend has no switch of its own: it runs whenever `output` is present.
    if (output_blend_) output_blend_->set_state(state);
    // Only the weave's step is switched; the kernel itself keeps the State it was built with.
    if (gate_weave_) set_enabled(gate_weave_, state.gate_weave.enabled);
    // Each monitor switches the transforms around it; the clipping monitor comes last, so with
    // both monitors the transforms follow its switch.
    const auto monitor = [&](const std::shared_ptr<Kernel>& kernel, bool enabled) {
        set_enabled(kernel, enabled);
        if (inverse_transform_) set_enabled(inverse_transform_, enabled);
        if (forward_transform_) set_enabled(forward_transform_, enabled);
    };
    if (false_colors_) {
        // The options are refreshed before the step is switched, so an enabled monitor always runs
        // with this State's scale setting.
        false_colors_->set_options(FalseColorsKernel::Options{state.output.false_colors.scale_enabled});
        monitor(false_colors_, state.output.false_colors.enabled);
    }
    if (clipping_colors_) {
        // The thresholds take the user's low and high values, replacing the 0 and 1 the kernel was
        // built with.
        clipping_colors_->set_thresholds(state.output.clipping_colors.low, state.output.clipping_colors.high);
        monitor(clipping_colors_, state.output.clipping_colors.enabled);
    }
}

void Post::set_blend_source(const std::shared_ptr<TextureHolder>& texture) {
    if (output_blend_) output_blend_->set_blend_source(texture);
}

} // namespace korvell::processor
