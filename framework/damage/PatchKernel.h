#pragma once

#include "framework/damage/PatchBundle.h"
#include "framework/damage/PatchController.h"
#include "gpu/runtime/PassKernel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvell {

namespace impl {

/// One pass of a patch kernel: its kernel function and how many patches it draws.
struct PatchPass {
    std::string kernel_name;
    int patch_count = 0;
    bool operator==(const PatchPass&) const = default;
};

/// The passes that draw `draw_count` patches: full passes of six
/// ("kernel_korvell_patch06_overlay"), then one pass of the remaining one to five.
std::vector<PatchPass> patch_passes(std::uint64_t draw_count);

} // namespace impl

/// Draws one damage type's patches for one frame, in passes of up to six. The source is copied
/// into the destination and into a working copy of the destination's description; each pass
/// reads the working copy and writes the destination over its patches' boxes only, and those
/// boxes are copied back, so no pass reads an image it writes and the result equals drawing the
/// passes one after the other over the whole frame. A type without bundle, size classes or
/// patches copies the source. A failing pass is logged and skipped; a type whose passes all fail
/// leaves the source in the destination. A pass that finds the device out of memory throws
/// texture::memory_exception after putting back its boxes.
// Kernel: "kernel_korvell_patch01_overlay" .. "kernel_korvell_patch06_overlay"
// (framework/shaders/shared/FilmDamage.h)
class PatchKernel : public PassKernel {
public:
    /// `state` is the type's settings for this frame (amount, opacity and chromaticity scaled).
    PatchKernel(const void* command_queue, const states::PatchState& state,
                const std::shared_ptr<const PatchBundle>& bundle, const PatchKernelOptions& options,
                const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                bool wait_until_completed, const std::string& library_path);

    /// Starts a new type and frame with `state` (PatchKernelImpl::reset).
    void set_patch_state(const states::PatchState& state);

    /// Throws std::runtime_error without a source or a destination, texture::memory_exception
    /// when the working copy cannot be made.
    void process() override;

    /// A working copy that holds, as the destination does, the frame to draw on (a texture of the
    /// destination's description, not the destination). The film-damage kernel hands the copy of
    /// one type's kernel to the next one's, so the frame is copied once for all types. Without
    /// one, process makes it from the source when it draws.
    void set_scratch(const std::shared_ptr<TextureHolder>& scratch);
    /// The working copy after process; equal to the destination. Empty when nothing was drawn
    /// and none was given.
    const std::shared_ptr<TextureHolder>& get_scratch() const;

    /// The state shared with the passes (selection and parameter buffers of the last run).
    const std::shared_ptr<impl::PatchKernelImpl>& get_impl() const;

private:
    std::shared_ptr<impl::PatchKernelImpl> impl_;
};

} // namespace korvell
