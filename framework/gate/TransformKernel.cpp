/*
 * Scales, shifts and turns a source into the destination in one dispatch sized from the
 * destination. When source and destination are one texture, the source is copied first.
 */
#include "framework/gate/TransformKernel.h"

#include "gpu/textures/TextureCopy.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

TransformKernel::TransformKernel(const void* command_queue, const Options& options,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_transformation", source, destination, wait_until_completed, library_path),
      options_(options) {
    set_lane_wise(true);
}

void TransformKernel::process() {
    const auto destination = get_destination();
    // A missing destination returns before the source is checked, so that case never throws.
    if (!destination) return;
    const auto source = get_source();
    if (!source) throw std::runtime_error("TransformKernel: process needs a source");
    // A distinct destination is written directly; a transform in place reads a copy of its
    // source, since no dispatch may read the image it writes.
    const auto input = source != destination
                           ? source
                           : copy_texture(get_command_queue(), source, source->get_desc(), get_wait_completed());
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(input, 0);
        encoder.set(destination, 1);
        // Bound in kernel argument order: the scales come first, then shift and angle, which
        // differs from the field order of Options.
        encoder.set(options_.scale_x, 2);
        encoder.set(options_.scale_y, 3);
        encoder.set(options_.x, 4);
        encoder.set(options_.y, 5);
        encoder.set(options_.angle, 6);
        // The dispatch is sized from the destination, not from the source.
        return CommandEncoder::Size::From(destination);
    });
}

} // namespace korvell
