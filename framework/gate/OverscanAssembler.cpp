/*
 * Turns one frame's gate definition and overscan settings into composed gate layers. pieces
 * fetches the gate split and both perforation strips from the shared gates_cache, and make_params
 * derives the kernel parameters. assemble then runs OverscanAssembleKernel on those pieces into a
 * new image and takes the kernel's mask. A lookup that finds nothing gives an empty result instead
 * of a partial gate.
 */
#include "framework/gate/OverscanAssembler.h"

#include "framework/gate/OverscanAssembleKernel.h"
#include "framework/gate/gates_cache.h"
#include "gpu/textures/TextureHolder.h"

namespace korvell {

// Without a source, both queue and frame stay empty, and pieces then returns nothing.
OverscanAssembler::OverscanAssembler(const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<const OverscanBundleDefinition>& definition,
                                     const states::Overscan& overscan)
    : queue_(source ? source->get_command_queue() : nullptr),
      frame_(source ? std::optional<TextureDesc>(source->get_desc()) : std::nullopt), definition_(definition),
      overscan_(overscan) {}

OverscanAssembler::OverscanAssembler(const void* command_queue, const TextureDesc& frame,
                                     const std::shared_ptr<const OverscanBundleDefinition>& definition,
                                     const states::Overscan& overscan)
    : queue_(command_queue), frame_(frame), definition_(definition), overscan_(overscan) {}

overscan_params_t OverscanAssembler::make_params(const OverscanBundleDefinition& definition,
                                                 const states::Overscan& overscan, std::uint64_t gate_width,
                                                 std::uint64_t right_strip_width) {
    overscan_params_t params;
    // This is the right strip's share of the gate width, taken from 1: a gate 1000 pixels wide
    // with a 100-pixel right strip gives 0.9.
    params.perforation.r_offset.x =
        1.0f - static_cast<float>(right_strip_width) / static_cast<float>(gate_width);

    // The negative entry's sides hold for every perforation mode. A flip mirrors them: left only
    // becomes right only and the other way round; both stay both.
    bool left = definition.negative_perforation.left;
    bool right = definition.negative_perforation.right;
    // For example, a left-only strip (true, false) becomes (false, true): left takes the old
    // right, and right is set.
    if (overscan.flip) {
        if (left) {
            left = right;
            right = true;
        } else {
            left = true;
            right = !right;
        }
    }
    // Modes 0 and 1 show the strips at full opacity, and a side without a strip gets 0 in every
    // mode.
    const float shown = overscan.perforation_mode == 2 ? 0.0f : 1.0f;
    params.perforation.left_opacity = left ? shown : 0.0f;
    params.perforation.right_opacity = right ? shown : 0.0f;
    params.perforation.exposure = overscan.exposure + definition.exposure_offset;
    return params;
}

std::optional<OverscanAssembler::GatePieces> OverscanAssembler::pieces() {
    if (!frame_ || !definition_) return std::nullopt;
    gates_cache& cache = gates_cache_instance();
    // The frame's own gate and settings go with every request: the cache is shared by every
    // instance, and another thread may hand it others in between.
    const auto split = cache.get_gate_split(queue_, definition_, overscan_, *frame_, false);
    // If any of the four gate pieces is missing, no pieces are returned at all.
    if (!split || !split->left || !split->right || !split->top || !split->bottom) return std::nullopt;
    // Each strip is requested at the description of the gate piece on its own side.
    const auto left = cache.get_perforation_split(queue_, definition_, overscan_, split->left->get_desc(), true);
    if (!left || !left->texture) return std::nullopt;
    const auto right = cache.get_perforation_split(queue_, definition_, overscan_, split->right->get_desc(), true);
    if (!right || !right->texture) return std::nullopt;
    return GatePieces{split->desc,
                      split->left,
                      split->right,
                      split->top,
                      split->bottom,
                      left->texture,
                      right->texture,
                      make_params(*definition_, overscan_, split->desc.width, right->texture->get_width())};
}

std::shared_ptr<OverscanAssembler::GateLayer> OverscanAssembler::assemble() {
    const auto parts = pieces();
    if (!parts) return nullptr;
    auto layer = std::make_shared<GateLayer>();
    // The image takes the fitted gate's description, not the frame's, and it is passed as both
    // source and destination; the kernel binds the left gate piece in place of a source that
    // equals its destination.
    layer->image = parts->desc.make(queue_);
    // The function never reads its source: the output stands in for it.
    OverscanAssembleKernel kernel(queue_, layer->image, layer->image, parts->gate_left, parts->gate_right,
                                  parts->gate_top, parts->gate_bottom, parts->perforation_left,
                                  parts->perforation_right, parts->params, false, "");
    kernel.process();
    // The mask pointer is copied out before the local kernel is destroyed, so the layer keeps the
    // mask alive.
    layer->mask = kernel.get_damage_mask();
    return layer;
}

} // namespace korvell
