/*
 * Composites an overlay centred over the destination in one kernel dispatch. process copies the
 * source first when it is also the destination. setup computes the centring offset and binds the
 * overlay and its options.
 */
#include "framework/gate/OverscanOverlayKernel.h"

#include "framework/gate/SourceStandIn.h"
#include "gpu/textures/TextureCopy.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

OverscanOverlayKernel::OverscanOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             const std::shared_ptr<TextureHolder>& overlay, Options options,
                                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_overscan_overlay", source, destination, wait_until_completed, library_path),
      overlay_(overlay), options_(options), offset_{0.0f, 0.0f} {}

void OverscanOverlayKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) { overlay_ = overlay; }

void OverscanOverlayKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error(get_name() + ": process needs a source and a destination");
    if (source != destination) {
        Kernel::process();
        return;
    }
    // The copy waits on the GPU exactly when the kernel itself does.
    const SourceStandIn copy(*this, copy_texture(get_command_queue(), source, source->get_desc(), get_wait_completed()));
    Kernel::process();
}

void OverscanOverlayKernel::setup(CommandEncoder& encoder) {
    if (!overlay_) throw std::runtime_error("OverscanOverlayKernel: no overlay texture for kernel " + get_name());
    if (const auto destination = get_destination()) {
        // In float: an overlay larger than the frame lies at a negative offset.
        offset_ = math::float2{
            (static_cast<float>(destination->get_width()) - static_cast<float>(overlay_->get_width())) * 0.5f,
            (static_cast<float>(destination->get_height()) - static_cast<float>(overlay_->get_height())) * 0.5f};
    }
    encoder.set(overlay_, 2);
    encoder.set(options_.opacity, 3);
    encoder.set(options_.is_h_flipped, 4);
    encoder.set(options_.is_v_flipped, 5);
    encoder.set(offset_, 6);
}

} // namespace korvell
