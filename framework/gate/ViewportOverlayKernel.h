#pragma once

#include "core/math/Vector.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Pastes an overlay into the destination with its top-left corner at a pixel offset, over
/// opaque black; the rest of the destination becomes opaque red. Rebuilds a full frame around a
/// region and copies a result back.
// Kernel: "kernel_korvell_viewport_overlay" (framework/shaders/shared/Overscan.h)
class ViewportOverlayKernel : public Kernel {
public:
    ViewportOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination,
                          const std::shared_ptr<TextureHolder>& overlay, const math::float2& offset,
                          bool wait_until_completed, const std::string& library_path);

    /// Runs over the destination. The result does not depend on the source, which may be the
    /// destination itself. Throws std::runtime_error without a source, a destination or an overlay.
    void process() override;
    /// Binds overlay and offset (arguments 2 and 3).
    void setup(CommandEncoder& encoder) override;

private:
    std::shared_ptr<TextureHolder> overlay_;
    math::float2 offset_;
};

} // namespace korvell
