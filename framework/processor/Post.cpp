#include "framework/processor/Post.h"

#include "framework/gate/GateWeaveKernel.h"

namespace korvell::processor {

Post::Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& blend_source, const std::shared_ptr<TextureHolder>& destination,
           bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name_ = "Post Filter";
    // The output blend (made over `blend_source` when `output` is present) comes first.
    (void)blend_source;

    if (state.gate_weave.include) {
        gate_weave_ =
            std::make_shared<GateWeaveKernel>(command_queue, state, nullptr, nullptr, wait_until_completed, library_path);
        add(gate_weave_, true);
    }

    // The inverse stream transform, false colours, clipping colours and the forward stream
    // transform come here, when either monitor is present.
}

Post::~Post() { gate_weave_.reset(); }

void Post::update(const State& state) {
    // The output blend takes the whole State first.
    if (gate_weave_) set_enabled(gate_weave_, state.gate_weave.enabled);
    // Then false colours (scale flag; enabled for it and both transforms), then clipping colours
    // (thresholds; enabled for it and both transforms, so that with both monitors the transforms
    // follow the clipping switch).
}

void Post::set_blend_source(const std::shared_ptr<TextureHolder>& texture) {
    // Goes to the output blend once it is wired; without one nothing changes.
    (void)texture;
}

} // namespace korvell::processor
