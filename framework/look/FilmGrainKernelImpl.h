#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell::impl {

// Kernel: "kernel_film_grain_resampler" (framework/shaders/shared/FilmGrain.h)

/// The film grain's last step: lays the grain field over the frame. Its source is the softened
/// frame and must not be its destination (no image is bound for reading and writing at once).
class FilmGrainKernelImpl : public korvell::Kernel {
public:
    /// `mask` may be empty: the run then binds a 1 x 1 texture of the source's description, kept
    /// in the mask handle. Throws std::runtime_error ("Unable to create kernel for: ...") when
    /// `eight_bit` is set.
    FilmGrainKernelImpl(const void* command_queue, const State& state, bool eight_bit,
                        const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                        const std::shared_ptr<TextureHolder>& grain_texture, const std::shared_ptr<TextureHolder>& mask,
                        bool wait_until_completed, const std::string& library_path);

    /// Makes sure the mask handle holds a texture, then runs over the destination. Throws
    /// std::runtime_error without a source, a destination or a grain field, or when the source
    /// is the destination; texture::memory_exception when the fallback mask cannot be made.
    void process() override;
    /// Arguments 2 to 8: the grain field, the scale and the four weights, the mask.
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<TextureHolder>& get_mask() const;

private:
    State state_;
    std::shared_ptr<TextureHolder> grain_texture_;
    std::shared_ptr<TextureHolder> mask_;
};

} // namespace korvell::impl
