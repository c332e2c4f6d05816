#pragma once

#include "core/states/PatchState.h"
#include "framework/damage/PatchBundle.h"
#include "framework/damage/PatchParams.h"
#include "gpu/runtime/Kernel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvell {

class MemoryHolder;
class TextureHolder;

/// The film-damage settings a patch kernel draws with.
struct PatchKernelOptions {
    /// The number of patches varies from frame to frame (film_damage.amount_jitter).
    bool amount_jitter = false;
    /// Frames repeat the first frame's patches (film_damage.freeze).
    bool freeze = false;
    /// The gate mask; a 1 x 1 texture (or none) means no mask.
    std::shared_ptr<TextureHolder> damage_mask;
};

namespace impl {

/// What one PatchKernel shares with its passes: one damage type in one frame.
struct PatchKernelImpl {
    /// The type's settings for this frame, amount, opacity and chromaticity already scaled by
    /// the film-damage settings.
    states::PatchState state;
    std::shared_ptr<const PatchBundle> bundle;
    PatchKernelOptions options;
    /// The selected patch textures, in selection order; slots beyond them reuse them cyclically.
    std::vector<std::shared_ptr<TextureHolder>> textures;
    /// Every parameter buffer handed to a pass, kept while the frame's passes may still read it.
    std::vector<std::shared_ptr<MemoryHolder>> params_buffers;
    /// Inverted patches still to hand out.
    std::int64_t negatives_left = 0;
    /// The selection of this frame was made (it may hold fewer textures than the patch count).
    bool selected = false;
    /// A copy of the frame the passes draw on, beside the destination: passes read it and write
    /// the destination over their patches' boxes, which are then copied back. Empty until the
    /// first pass needs it.
    std::shared_ptr<TextureHolder> scratch;
    /// Passes run over the whole frame instead of their patches' boxes (for comparisons).
    bool whole_frame_passes = false;

    /// The number of patch slots in this frame: the raw amount x the amount factor (1 when
    /// frozen), rounded down; 0 for a value that is not positive, at most `max_patches`.
    std::uint64_t patch_count() const;
    /// The number of patches drawn: the patch count, or with amount jitter and without freeze a
    /// draw from engine B among max(0, n - 10) .. n.
    std::uint64_t draw_count(std::uint64_t patch_count) const;
    /// Starts a new type and frame: stores the state, forgets the selection, and hands out the
    /// mapped negative balance x the patch count (rounded to the nearest count) of inverted
    /// patches.
    void reset(const states::PatchState& new_state);

    /// More than any setting reaches (128 x 1.5); a damaged preset asking for more gets this many.
    static constexpr std::uint64_t max_patches = 1024;
};

/// Fills `impl.textures` up to the patch count from the bundle's size classes, weighted by the
/// size balance; frozen picks come from the parameters cache. Textures come from the patch
/// cache on `command_queue`. Failures are logged and end the selection early. Selects once per
/// frame: the first pass of a patch kernel selects, later passes use its selection even when it
/// came out short.
void select_patch_textures(PatchKernelImpl& impl, const void* command_queue);

/// Draws one patch's parameters from engine A, always in the same order (also when freeze then
/// replaces them), and counts down the inverted patches.
patch_params_t make_patch_params(PatchKernelImpl& impl);

/// Adapts a patch's position and size to a frame of `width` x `height` pixels and to the region
/// (empty: the whole frame), so that a picture is drawn at its own size on a frame as wide as
/// the state's reference width (read once per process, from the first state that comes here).
void fit_patch_to_region(patch_params_t& params, const states::PatchState& state,
                         const std::shared_ptr<const korvell::Kernel::Region>& region, std::uint64_t width,
                         std::uint64_t height);

} // namespace impl
} // namespace korvell
