#include "framework/gate/ViewportOverlayKernel.h"

#include "framework/gate/SourceStandIn.h"

#include <stdexcept>

namespace korvell {

ViewportOverlayKernel::ViewportOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             const std::shared_ptr<TextureHolder>& overlay,
                                             const math::float2& offset, bool wait_until_completed,
                                             const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_viewport_overlay", source, destination, wait_until_completed, library_path),
      overlay_(overlay), offset_(offset) {}

void ViewportOverlayKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error(get_name() + ": process needs a source and a destination");
    if (source != destination || !overlay_) {
        Kernel::process();
        return;
    }
    // The kernel never reads its source: the overlay stands in for one that is the destination,
    // so no dispatch binds one image for reading and writing and no copy is made.
    const SourceStandIn stand_in(*this, overlay_);
    Kernel::process();
}

void ViewportOverlayKernel::setup(CommandEncoder& encoder) {
    if (!overlay_) throw std::runtime_error("ViewportOverlayKernel: no overlay texture for kernel " + get_name());
    encoder.set(overlay_, 2);
    encoder.set(offset_, 3);
}

} // namespace korvell
