/*
 * Checks the three textures of a LUT conversion and then runs the kernel once, from inside the
 * constructor, through the Function base's block-sized dispatch. All the texture checks run before
 * execute_sized_by_block, so a missing, shared or mismatched texture throws before any kernel
 * argument is bound.
 */
#include "gpu/luts/CLutTransformFunction.h"

#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

CLutTransformFunction::CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& identity,
                                             const std::shared_ptr<TextureHolder>& target, bool wait_until_completed,
                                             const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path) {
    if (!source || !identity || !target)
        throw std::invalid_argument("CLutTransformFunction: missing texture for kernel " + kernel_name);
    // Comparing the memory handles as well catches two different holders that wrap one device
    // object, which the holder pointer comparison alone would let through.
    if (identity == target || identity->get_memory() == target->get_memory())
        throw std::invalid_argument("CLutTransformFunction: identity and target must be different textures");
    if (identity->get_type() != target->get_type() ||
        CommandEncoder::Size::From(identity) != CommandEncoder::Size::From(target))
        throw std::invalid_argument("CLutTransformFunction: identity and target differ in layout or size");
    // The arguments sit at fixed slots: 0 identity, 1 target, 2 source. The grid is the target's
    // size, which the check above made equal to the identity's size.
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(identity, 0);
        encoder.set(target, 1);
        encoder.set(source, 2);
        return CommandEncoder::Size::From(target);
    });
}

} // namespace korvell
