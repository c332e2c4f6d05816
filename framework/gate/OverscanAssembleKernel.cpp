/*
 * Runs the overscan composition kernel for one destination. The constructor keeps the six gate and
 * strip textures and copies the parameters. Each process call checks the inputs, uploads the
 * parameters, keeps or remakes the damage mask, and writes destination and mask in one pass.
 */
#include "framework/gate/OverscanAssembleKernel.h"

#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

// The pieces are shared pointers, while the params are copied, so later changes to the caller's
// value do not reach the kernel.
OverscanAssembleKernel::OverscanAssembleKernel(
    const void* command_queue, const std::shared_ptr<TextureHolder>& source,
    const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& gate_left,
    const std::shared_ptr<TextureHolder>& gate_right, const std::shared_ptr<TextureHolder>& gate_top,
    const std::shared_ptr<TextureHolder>& gate_bottom, const std::shared_ptr<TextureHolder>& perforation_left,
    const std::shared_ptr<TextureHolder>& perforation_right, const overscan_params_t& params,
    bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_overscan", source, destination, wait_until_completed, library_path),
      params_(params), gate_left_(gate_left), gate_right_(gate_right), gate_top_(gate_top),
      gate_bottom_(gate_bottom), perforation_left_(perforation_left), perforation_right_(perforation_right) {}

OverscanAssembleKernel::~OverscanAssembleKernel() = default;

void OverscanAssembleKernel::process() {
    const auto destination = get_destination();
    if (!destination) throw std::runtime_error(get_name() + ": process needs a destination");
    // Each of the six textures has a slot of its own below, so all must be set; only the source
    // may be missing.
    if (!gate_left_ || !gate_right_ || !gate_top_ || !gate_bottom_ || !perforation_left_ || !perforation_right_)
        throw std::runtime_error(get_name() + ": process needs the four gate pieces and both perforation strips");

    // A new buffer is made on every run and filled from the params fixed at construction, so
    // repeated runs upload the same values.
    params_buffer_ = MemoryHolder::Make(get_command_queue(), &params_, sizeof(params_), 1);
    // The mask is kept across runs while the destination's width and height stay the same; the
    // first run, or a change of size, makes a new one from the destination's description.
    if (!damage_mask_ || damage_mask_->get_width() != destination->get_width() ||
        damage_mask_->get_height() != destination->get_height())
        damage_mask_ = TextureHolder::Make(get_command_queue(), destination->get_desc());

    // The function never reads its source: one that is also an output is replaced by a piece, so
    // no dispatch binds one image for reading and writing.
    auto source = get_source();
    if (!source || source == destination || source == damage_mask_) source = gate_left_;
    // Slot 8 takes the mask and slot 9 the parameter buffer, and the grid is sized by the
    // destination.
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(source, 0);
        encoder.set(destination, 1);
        encoder.set(gate_left_, 2);
        encoder.set(gate_right_, 3);
        encoder.set(gate_top_, 4);
        encoder.set(gate_bottom_, 5);
        encoder.set(perforation_left_, 6);
        encoder.set(perforation_right_, 7);
        encoder.set(damage_mask_, 8);
        encoder.set(params_buffer_, 9);
        return CommandEncoder::Size::From(destination);
    });
}

// This is a reference to the member, so if it is held across a later run of another size, it shows
// the new mask.
const std::shared_ptr<TextureHolder>& OverscanAssembleKernel::get_damage_mask() const { return damage_mask_; }

} // namespace korvell
