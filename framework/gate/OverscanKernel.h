#pragma once

#include "core/State.h"
#include "framework/look/OverscanMask.h"
#include "gpu/runtime/PassKernel.h"

#include <memory>
#include <string>

namespace korvell {

class OverscanKernel;

namespace impl {
struct OverscanKernelImpl {
    /// The kernel that owns the record.
    OverscanKernel* owner = nullptr;
    /// The settings of the current frame.
    State state;
};
} // namespace impl

/// The film gate of one frame: looks the State's gate up, places the picture in the gate frame
/// (a quarter turn for horizontal film, the lens zoom, the frame window's off-centre position
/// and the user's offsets), runs the vignette inside the gate when that tool is on, composites
/// the gate image assembled from the gate cache over it and turns the result back. Then it keeps
/// the frame's gate mask (white but under perforation holes) and calls the mask listeners, which
/// hand it to the kernels after it in the chain.
///
/// With overscan off, a gate id the repository lacks or no gate pieces for the frame, it only
/// runs the vignette (when enabled) or copies its source, sets no mask and calls no listener.
/// Source and destination may be one texture: no dispatch reads the image it writes. A region
/// handle places the source in a larger frame ({origin x, origin y, width, height} in fractions
/// of it); one that is empty, not inside the frame or not a number counts as the whole frame.
// Kernel: "kernel_korvell_pass" (gpu/kernels/opencl/std_kernels.h); the frame is placed, framed
// and masked in one pass by OverscanFrameKernel from the pieces OverscanAssembler gets from the
// gate cache (TransformKernel and VignetteKernel place and shade it first when the vignette is on).
class OverscanKernel : public PassKernel, public OverscanMask {
public:
    /// Either texture may be empty until process_textures sets it.
    OverscanKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path);
    ~OverscanKernel() override;

    /// The settings of the next frame.
    void set_state(const State& state);

    /// One frame. Throws std::runtime_error without a source or a destination, and the GPU
    /// layer's exceptions (texture::memory_exception when a working texture cannot be made).
    void process() override;

private:
    void fallback();

    std::shared_ptr<impl::OverscanKernelImpl> impl_;
};

} // namespace korvell
