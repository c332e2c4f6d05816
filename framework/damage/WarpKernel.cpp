/*
 * Runs "kernel_warp" with the nine-float matrix bound at argument 2. When the source and the
 * destination are one texture, process first copies the source so that the kernel reads the copy
 * while it writes the destination.
 */
#include "framework/damage/WarpKernel.h"

#include "framework/gate/SourceStandIn.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureCopy.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

WarpKernel::WarpKernel(const void* command_queue, const WarpMatrix& warp,
                       const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path)
    : Kernel(command_queue, "kernel_warp", source, destination, wait_until_completed, library_path),
      warp_(MemoryHolder::Make(command_queue, warp.data(), sizeof(float) * warp.size(),
                               1)) {}

void WarpKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("WarpKernel: process needs a source and a destination");
    if (source != destination) {
        Kernel::process();
        return;
    }
    // The copy takes the source's own description and the kernel's wait setting; `copy` lives
    // through the Kernel::process call below.
    const SourceStandIn copy(*this, copy_texture(get_command_queue(), source, source->get_desc(), get_wait_completed()));
    Kernel::process();
}

void WarpKernel::setup(CommandEncoder& encoder) { encoder.set(warp_, 2); }

} // namespace korvell
