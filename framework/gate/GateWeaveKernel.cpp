#include "framework/gate/GateWeaveKernel.h"

#include "gpu/textures/TextureCopy.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

GateWeaveKernel::GateWeaveKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_gate_weave", source, destination, wait_until_completed, library_path),
      state_(state) {
    set_lane_wise(true);
}

void GateWeaveKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("GateWeaveKernel: process needs a source and a destination");
    // The weave samples at normalised positions of a texture of the destination's size. A
    // distinct source of that size is read as it is (a copy would be exact); the source itself
    // when it is the destination, or one of another size, is first copied or resampled.
    const bool direct = source != destination && source->get_width() == destination->get_width() &&
                        source->get_height() == destination->get_height();
    const auto input = direct ? source
                              : copy_texture(get_command_queue(), source, destination->get_desc(), get_wait_completed());
    const auto& weave = state_.gate_weave;
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(input, 0);
        encoder.set(destination, 1);
        encoder.set(weave.scale, 2);
        encoder.set(weave.translate_x, 3);
        encoder.set(weave.translate_y, 4);
        encoder.set(weave.angle, 5);
        return CommandEncoder::Size::From(destination);
    });
}

} // namespace korvell
