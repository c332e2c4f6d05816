#include "framework/gate/OverscanAssembler.h"

#include "framework/gate/OverscanAssembleKernel.h"
#include "framework/gate/gates_cache.h"
#include "gpu/textures/TextureHolder.h"

namespace korvell {

OverscanAssembler::OverscanAssembler(const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<const OverscanBundleDefinition>& definition,
                                     const states::Overscan& overscan)
    : source_(source), definition_(definition), overscan_(overscan) {}

overscan_params_t OverscanAssembler::make_params(const OverscanBundleDefinition& definition,
                                                 const states::Overscan& overscan, std::uint64_t gate_width,
                                                 std::uint64_t right_strip_width) {
    overscan_params_t params;
    params.perforation.r_offset.x =
        1.0f - static_cast<float>(right_strip_width) / static_cast<float>(gate_width);

    // The negative entry's sides hold for every perforation mode. A flip mirrors them: left only
    // becomes right only and the other way round; both stay both.
    bool left = definition.negative_perforation.left;
    bool right = definition.negative_perforation.right;
    if (overscan.flip) {
        if (left) {
            left = right;
            right = true;
        } else {
            left = true;
            right = !right;
        }
    }
    const float shown = overscan.perforation_mode == 2 ? 0.0f : 1.0f;
    params.perforation.left_opacity = left ? shown : 0.0f;
    params.perforation.right_opacity = right ? shown : 0.0f;
    params.perforation.exposure = overscan.exposure + definition.exposure_offset;
    return params;
}

std::shared_ptr<OverscanAssembler::GateLayer> OverscanAssembler::assemble() {
    if (!source_ || !definition_) return nullptr;
    gates_cache& cache = gates_cache_instance();
    const void* queue = source_->get_command_queue();
    // The frame's own gate and settings go with every request: the cache is shared by every
    // instance, and another thread may hand it others in between.
    const auto split = cache.get_gate_split(queue, definition_, overscan_, source_->get_desc(), false);
    if (!split || !split->left || !split->right || !split->top || !split->bottom) return nullptr;
    const auto left = cache.get_perforation_split(queue, definition_, overscan_, split->left->get_desc(), true);
    if (!left || !left->texture) return nullptr;
    const auto right = cache.get_perforation_split(queue, definition_, overscan_, split->right->get_desc(), true);
    if (!right || !right->texture) return nullptr;

    const overscan_params_t params =
        make_params(*definition_, overscan_, split->desc.width, right->texture->get_width());
    auto layer = std::make_shared<GateLayer>();
    layer->image = split->desc.make(queue);
    OverscanAssembleKernel kernel(queue, source_, layer->image, split->left, split->right, split->top, split->bottom,
                                  left->texture, right->texture, params, false, "");
    kernel.process();
    layer->mask = kernel.get_damage_mask();
    return layer;
}

} // namespace korvell
