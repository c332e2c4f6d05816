#include "framework/processor/Post.h"

#include "framework/gate/GateWeaveKernel.h"
#include "framework/look/OutputBlendKernel.h"

namespace korvell::processor {

Post::Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& blend_source, const std::shared_ptr<TextureHolder>& destination,
           bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name_ = "Post Filter";
    if (state.output.include) {
        output_blend_ = std::make_shared<OutputBlendKernel>(command_queue, state, blend_source, nullptr, nullptr,
                                                            wait_until_completed, library_path);
        add(output_blend_, true);
    }
    if (state.gate_weave.include) {
        gate_weave_ =
            std::make_shared<GateWeaveKernel>(command_queue, state, nullptr, nullptr, wait_until_completed, library_path);
        add(gate_weave_, true);
    }

    // The inverse stream transform, false colours, clipping colours and the forward stream
    // transform come here, when either monitor is present.
}

Post::~Post() {
    gate_weave_.reset();
    output_blend_.reset();
}

void Post::update(const State& state) {
    // The output blend has no switch of its own: it runs whenever `output` is present.
    if (output_blend_) output_blend_->set_state(state);
    if (gate_weave_) set_enabled(gate_weave_, state.gate_weave.enabled);
    // Then false colours (scale flag; enabled for it and both transforms), then clipping colours
    // (thresholds; enabled for it and both transforms, so that with both monitors the transforms
    // follow the clipping switch).
}

void Post::set_blend_source(const std::shared_ptr<TextureHolder>& texture) {
    if (output_blend_) output_blend_->set_blend_source(texture);
}

} // namespace korvell::processor
