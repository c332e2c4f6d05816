/*
 * Keeps one gate-mask handle and an ordered list of listener callbacks in a shared impl object,
 * and makes a 1 x 1 fallback for consumers that have no mask. The setter only stores the handle,
 * so a producer sets the mask first and then walks get_overscan_listeners itself.
 */
#include "framework/look/OverscanMask.h"

#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

namespace impl {
struct OverscanMaskImpl {
    std::shared_ptr<TextureHolder> mask;
    std::vector<OverscanMask::Listener> listeners;
};
} // namespace impl

// impl_ is a shared_ptr, so a copied OverscanMask shares its mask and its listener list with the
// original.
OverscanMask::OverscanMask() : impl_(std::make_shared<impl::OverscanMaskImpl>()) {}

OverscanMask::~OverscanMask() = default;

void OverscanMask::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { impl_->mask = mask; }

const std::shared_ptr<TextureHolder>& OverscanMask::get_overscan_mask() const { return impl_->mask; }

void OverscanMask::add_overscan_listener(const Listener& listener) { impl_->listeners.push_back(listener); }

std::vector<OverscanMask::Listener>& OverscanMask::get_overscan_listeners() { return impl_->listeners; }

const std::shared_ptr<TextureHolder>& overscan_mask_or_fallback(std::shared_ptr<TextureHolder>& mask,
                                                                const std::shared_ptr<TextureHolder>& source) {
    // A mask that is already held is returned untouched; only an empty handle is filled, and the
    // fallback stays in the caller's handle for later calls.
    if (mask) return mask;
    if (!source) throw std::runtime_error("overscan_mask_or_fallback: no source texture to describe the mask");
    TextureDesc desc = source->get_desc();
    // Only width and height are changed, so format and every other field follow the source.
    desc.width = 1;
    desc.height = 1;
    mask = TextureHolder::Make(source->get_command_queue(), desc);
    return mask;
}

} // namespace korvell
