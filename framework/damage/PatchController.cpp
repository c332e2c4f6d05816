/*
 * Holds the per-frame logic that the passes of one patch kernel share through PatchKernelImpl: how
 * many slots and draws a frame has, which bundle pictures fill the slots, and each patch's
 * parameters fitted to the frame and region. reset starts a type and frame, then
 * select_patch_textures fills the texture list once, then make_patch_params runs once per slot in
 * slot order, each call drawing from engine A and counting down the inverted patches, with
 * fit_patch_to_region applied to its result.
 */
#include "framework/damage/PatchController.h"

#include "core/DebugLog.h"
#include "core/states/Ranges.h"
#include "framework/damage/PatchRandom.h"
#include "framework/damage/WarpMatrix.h"
#include "framework/damage/patch_cache.h"
#include "framework/damage/patch_params_cache.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korvell::impl {

std::uint64_t PatchKernelImpl::patch_count() const {
    // Example: amount 40 with factor 1.5 gives floor(60) = 60 slots; frozen, the factor is ignored
    // and the count is 40.
    const float factor = options.freeze ? 1.0f : state.amount_factor;
    const float count = std::floor(state.amount.value * factor);
    // Written so that NaN gives 0.
    if (!(count > 0.0f)) return 0;
    if (count >= static_cast<float>(max_patches)) return max_patches;
    return static_cast<std::uint64_t>(count);
}

std::uint64_t PatchKernelImpl::draw_count(std::uint64_t count) const {
    if (!options.amount_jitter || options.freeze) return count;
    // Example: a count of 25 draws from 15 .. 25; a count of 6 draws from 0 .. 6, so a frame may
    // draw nothing.
    return draw_from_b(count > 10 ? count - 10 : 0, count);
}

void PatchKernelImpl::reset(const states::PatchState& new_state) {
    state = new_state;
    textures.clear();
    selected = false;
    // The share rounded to the nearest count: 100 % inverts every patch, 0 % none.
    const float negatives = std::round(interpolate_range(state.negative_balance) * static_cast<float>(patch_count()));
    // The clamp keeps the float-to-integer conversion in range; a non-finite product hands out no
    // inverted patches.
    negatives_left = std::isfinite(negatives) ? static_cast<std::int64_t>(std::clamp(negatives, -1.0e9f, 1.0e9f)) : 0;
}

void select_patch_textures(PatchKernelImpl& impl, const void* command_queue) {
    const std::uint64_t n = impl.patch_count();
    // The flag is set before any work below, so a selection that fails or comes out short is not
    // retried by later passes of the same frame.
    if (impl.selected || impl.textures.size() >= n || !impl.bundle) return;
    impl.selected = true;
    try {
        const PatchBundle& bundle = *impl.bundle;
        const std::vector<std::uint64_t> keys = bundle.get_size_keys();
        const float balance = interpolate_range(impl.state.size_balance);
        // Class k (ascending area) weighs 1 - (1 - balance) x k, floored at 0: balance 1 weighs
        // every class 1; balance 0.5 gives 1, 0.5 and 0 for three classes.
        const auto weight = [&](std::size_t k) {
            return std::max(0.0f, 1.0f - (1.0f - balance) * static_cast<float>(k));
        };
        std::uint64_t total = 0;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const float share = std::floor(weight(k) * static_cast<float>(n));
            if (share > 0.0f) total += static_cast<std::uint64_t>(share);
        }
        // When every share floors to zero the list stays empty, and the passes then draw nothing
        // this frame.
        if (total == 0) return;
        const bool jitter = impl.options.amount_jitter && !impl.options.freeze;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::uint64_t m = jitter ? draw_from_a(n / 2, n) : n;
            // Example without jitter: n = 10, weights 1 and 0.5, total 10 + 5 = 15; the classes
            // get floor(100 / 15) = 6 and floor(50 / 15) = 3 picks.
            const float u = std::floor(weight(k) * static_cast<float>(m * n) / static_cast<float>(total));
            const std::uint64_t count = bundle.get_image_count(keys[k]);
            // Picks are capped by the class size here and by n across all classes below, so later
            // classes may get fewer than their share.
            const std::uint64_t picks = u > 0.0f ? std::min(static_cast<std::uint64_t>(u), count) : 0;
            for (std::uint64_t pick = 0; pick < picks; ++pick) {
                if (impl.textures.size() >= n) break;
                const std::uint64_t slot = impl.textures.size();
                // picks > 0 implies count > 0, so count - 1 cannot wrap.
                std::uint64_t index = draw_from_a(0, count - 1);
                // A remembered pick may come from a class of another size (the amount changed):
                // taken modulo this class, as the bundle does.
                if (impl.options.freeze) index = patch_params_cache_instance().get_index(index, impl.state, slot) % count;
                const auto image = bundle.get_image(keys[k], index);
                // A missing picture or texture skips the pick without a retry, so the list can end
                // shorter than n.
                if (!image) {
                    debug_log_error(true, "PatchNxKernel error: patch size: %i with index: %i is null",
                                    static_cast<int>(keys[k]), static_cast<int>(index));
                    continue;
                }
                auto texture = patch_cache_instance().get_texture(command_queue, image, index);
                if (!texture) {
                    debug_log_error(true, "PatchNxKernel error: patch texture size: %i with index: %i is null",
                                    static_cast<int>(keys[k]), static_cast<int>(index));
                    continue;
                }
                impl.textures.push_back(std::move(texture));
            }
        }
    } catch (const std::exception& error) {
        debug_log_error(true, " **** PATCH cache error: %s", error.what());
    } catch (...) {
        debug_log_error(true, " **** PATCH cache unknown error...");
    }
}

patch_params_t make_patch_params(PatchKernelImpl& impl) {
    const states::PatchState& state = impl.state;
    const bool scale_y = state.flags[0], scale_x = state.flags[1], warp = state.flags[2], rotation = state.flags[3];
    // The first negatives_left calls invert their patch; the counter keeps falling below zero
    // afterwards, which the signed type allows.
    const bool inverse = impl.negatives_left > 0;
    --impl.negatives_left;
    // The flags only decide whether a drawn value is used, so every call consumes the same draws.
    const patch_draws draws = draw_patch(rotation);

    patch_params_t params;
    params.position = {draws.x, draws.y};
    const float s = interpolate_range(state.scale);
    // A disabled axis keeps scale 1; an enabled one multiplies the drawn factor by the mapped
    // scale setting.
    params.scale = {scale_x ? draws.scale_x * s : 1.0f, scale_y ? draws.scale_y * s : 1.0f};
    // Left at 0 here; fit_patch_to_region sets it.
    params.viewport_scale = 0.0f;
    params.angle = rotation ? draws.angle : 0.0f;
    params.warp = make_warp_matrix(draws.corners, warp);
    params.opacity = draws.opacity * interpolate_range(state.opacity);
    params.chromaticity = interpolate_range(state.chromaticity);
    params.inverse = inverse ? 1u : 0u;
    params.overlay = 0;
    params.mask_mode = 0;
    // flips 1 mirrors across, 2 down, 3 both; any other value mirrors neither.
    params.flip_horizontal = (draws.flips == 1 || draws.flips == 3) ? 1u : 0u;
    params.flip_vertical = (draws.flips == 2 || draws.flips == 3) ? 1u : 0u;
    return params;
}

void fit_patch_to_region(patch_params_t& params, const states::PatchState& state,
                         const std::shared_ptr<const korvell::Kernel::Region>& region, std::uint64_t width,
                         std::uint64_t height) {
    float origin_x = 0.0f, origin_y = 0.0f, size_x = 1.0f, size_y = 1.0f;
    if (region) {
        origin_x = (*region)[0];
        origin_y = (*region)[1];
        size_x = (*region)[2];
        size_y = (*region)[3];
    }
    // Maps a full-frame position into the region: origin 0.25 and size 0.5 move 0.5 to 0.5 and
    // 0.25 to 0.
    params.position = {(params.position[0] - origin_x) / size_x, (params.position[1] - origin_y) / size_y};
    // Every built-in type draws for a 3840-pixel-wide frame; the first state's width is kept.
    static const float reference = static_cast<float>(state.extent);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Example with reference 3840: a 1920 x 1080 frame without region gives max(0.5, 0.28125) =
    // 0.5 and halves the patch scale; a 0.5 x 0.5 region of that frame gives 1 for both.
    params.viewport_scale = std::max(w / reference, h / reference) / std::min(size_x, size_y);
    const float fit = std::max(w / size_x / reference, h / size_y / reference);
    params.scale = {params.scale[0] * fit, params.scale[1] * fit};
}

} // namespace korvell::impl
