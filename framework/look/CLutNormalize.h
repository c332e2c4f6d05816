#pragma once

#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Re-encodes a picture between the Rec.709 transfer curve and the sRGB curve before a film
/// profile is applied: direction false decodes the Rec.709 curve and applies the sRGB curve (0 and
/// 1 stay, 0.5 becomes about 0.5465); true applies the Rec.709 curve and decodes the sRGB curve,
/// which is not the inverse of false. Alpha passes.
// Kernel: "kernel_korvell_clut_normalize" (framework/shaders/shared/CLutNormalize.h)
class FilmNormalizeKernel : public Kernel {
public:
    /// Either texture may be empty until process_textures sets it.
    FilmNormalizeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination, bool direction, bool wait_until_completed,
                        const std::string& library_path);

    /// Binds the direction as a uint (argument 2).
    void setup(CommandEncoder& encoder) override;

private:
    bool direction_;
};

} // namespace korvell
