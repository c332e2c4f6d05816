/*
 * Implements the clipping monitor kernel. The thresholds held in thresholds_ reach the shader only
 * when the base Kernel calls setup while encoding the run that process starts. The second
 * constructor delegates with a default Thresholds, so it starts at {0, 1}.
 */
#include "framework/look/ClippingColorsKernel.h"

#include "framework/look/WorkingTextures.h"

#include <stdexcept>

namespace korvell {

ClippingColorsKernel::ClippingColorsKernel(const void* command_queue, Thresholds thresholds,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_clipping_colors", source, destination, wait_until_completed, library_path),
      thresholds_(thresholds) {}

ClippingColorsKernel::ClippingColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : ClippingColorsKernel(command_queue, Thresholds{}, source, destination, wait_until_completed, library_path) {}

// Takes effect at the next run, because setup reads thresholds_ only while encoding; nothing here
// orders low against high.
void ClippingColorsKernel::set_thresholds(float low, float high) { thresholds_ = {low, high}; }

const ClippingColorsKernel::Thresholds& ClippingColorsKernel::get_thresholds() const { return thresholds_; }

void ClippingColorsKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    // A chain that has not yet set both textures fails with this exception instead of running.
    if (!source || !destination)
        throw std::runtime_error("ClippingColorsKernel: process needs a source and a destination");
    run_into(*this, source, destination);
}

void ClippingColorsKernel::setup(CommandEncoder& encoder) {
    // Slots 2 and 3 must match the argument order of kernel_clipping_colors; swapping them would
    // swap which threshold is treated as low.
    encoder.set(thresholds_.low, 2);
    encoder.set(thresholds_.high, 3);
}

} // namespace korvell
