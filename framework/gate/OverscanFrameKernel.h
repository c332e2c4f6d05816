#pragma once

#include "core/math/Vector.h"
#include "framework/gate/OverscanAssembler.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// The framed picture of one frame and its gate mask in one pass: places the source in the gate
/// frame (zoom about the centre and shift, as TransformKernel with no turn), composes the gate
/// image and its mask from the gate cache's pieces (as OverscanAssembleKernel), cuts gate layers
/// larger than the frame down about their centre and lays both over the frame (as the overlay
/// kernel, the picture continuing above and below a shorter gate like a film strip). Gives what
/// those passes give within float rounding, without their textures in between.
///
/// The frame is the destination, or for horizontal film the destination turned a quarter to the
/// left: the picture is read a quarter turn back and the result is written upright. The source
/// must not be the destination or the mask.
// Kernel: "kernel_korvell_overscan_frame" (framework/shaders/shared/OverscanFrame.h)
class OverscanFrameKernel : public Kernel {
public:
    struct Options {
        /// The picture's scale about the frame's centre; 0 or less is a vanishing picture.
        float zoom = 1.0f;
        /// Added to the sampling position, in fractions of the frame: the picture moves by -shift.
        math::float2 shift{0.0f, 0.0f};
        /// The source is the picture placed at the frame's size already (turned with the frame);
        /// zoom and shift are not applied.
        bool placed = false;
        /// Horizontal film: the frame is the destination turned a quarter.
        bool turned = false;
    };

    OverscanFrameKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination,
                        const OverscanAssembler::GatePieces& pieces, Options options, bool wait_until_completed,
                        const std::string& library_path);
    ~OverscanFrameKernel() override;

    /// Makes the mask at the destination's description, then writes both: binds the source, the
    /// destination, the mask, the pieces, the parameters, the gate's size, the part of it over the
    /// frame and where that part lies, then the placement, and runs a work item per block of
    /// frame pixels. Throws std::runtime_error without a source or a destination, or when the
    /// source is the destination; texture::memory_exception when the mask cannot be made.
    void process() override;

    /// The mask of the last run: (m, m, m, 1), m = 1 - the holes' coverage, laid out as the gate
    /// image; empty before a run.
    const std::shared_ptr<TextureHolder>& get_mask() const;

private:
    OverscanAssembler::GatePieces pieces_;
    Options options_;
    std::shared_ptr<TextureHolder> mask_;
};

} // namespace korvell
