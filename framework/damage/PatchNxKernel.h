#pragma once

#include "framework/damage/PatchController.h"
#include "gpu/runtime/Kernel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvell {

class MemoryHolder;

namespace impl {

/// A box of whole pixels: the first column and row, and the size.
struct PatchBox {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool operator==(const PatchBox&) const = default;
};

/// The part of a frame of `frame_width` x `frame_height` that a patch of `patch_width` x
/// `patch_height` pixels with these (fitted) parameters can change, padded so that it also holds
/// what the device's own rounding takes in; nothing when the patch lies wholly outside the frame
/// or its box is not a finite number (the kernel draws nothing there either).
std::optional<PatchBox> patch_box(const patch_params_t& params, std::uint64_t patch_width, std::uint64_t patch_height,
                                  std::uint64_t frame_width, std::uint64_t frame_height);

/// One pass of a PatchKernel: draws `patch_count` (1 to 6) patches starting at slot
/// `first_slot`, reading the source and writing the destination over the patches' boxes only;
/// every other pixel of the destination is left as it is (the caller keeps the destination equal
/// to the source outside the boxes). With no texture selected it draws nothing.
// Kernel: "kernel_korvell_patch01_overlay" .. "kernel_korvell_patch06_overlay"
// (framework/shaders/shared/FilmDamage.h)
class PatchNxKernel : public korvell::Kernel {
public:
    /// Selects the type's textures when the shared state has none yet (the first pass of a
    /// patch kernel). Throws std::runtime_error for a kernel name the source lacks.
    PatchNxKernel(const void* command_queue, const std::string& kernel_name, int first_slot, int patch_count,
                  const std::shared_ptr<PatchKernelImpl>& impl, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                  const std::string& library_path);

    /// See select_patch_textures.
    void select_textures();
    /// See make_patch_params.
    patch_params_t make_params();
    /// See fit_patch_to_region; the frame is the source's size.
    void fit_to_region(patch_params_t& params) const;

    /// Makes each patch's parameters (the frozen ones when the type is frozen) and device buffer,
    /// then runs the kernel over each patch's box. Logs a failure ("PatchNxKernel error: %s",
    /// "PatchNxKernel unknown error") and throws it on. Throws std::runtime_error without a
    /// source or a destination, or when the source is the destination.
    void process() override;
    /// Binds the patches' textures and parameter buffers and the mask (arguments 2 on).
    void setup(CommandEncoder& encoder) override;

    /// The boxes the last run wrote (the whole frame for whole-frame passes); empty when it drew
    /// nothing. Narrow boxes are run a little wider (up to a power of two), also past the frame's
    /// right edge, where nothing is written.
    const std::vector<PatchBox>& get_boxes() const;

private:
    struct patch {
        std::shared_ptr<TextureHolder> texture;
        std::shared_ptr<MemoryHolder> params;
    };

    void prepare();

    std::shared_ptr<PatchKernelImpl> impl_;
    int first_slot_;
    int patch_count_;
    std::vector<patch> patches_;
    std::vector<PatchBox> boxes_;
};

} // namespace impl
} // namespace korvell
