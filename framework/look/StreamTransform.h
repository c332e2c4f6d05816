#pragma once

#include "core/states/SpaceDescriptor.h"
#include "gpu/runtime/Kernel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvell {

/// Converts a frame with the transfer curves and the cube LUT of one colour space, in one
/// direction (`KRVL_Forward` 0, `KRVL_Inverse` 1, `KRVL_None` 2), and mixes the result with the
/// input clamped to [0, 1] by `impact`. The LUT comes from the process-wide stream LUT cache; the
/// settings are fixed at construction. Alpha passes unchanged.
///
/// The LUT applies only when the descriptor's rule asks for it and the LUT of the direction is
/// enabled and loaded; otherwise a one-texel placeholder is bound and not read, so a colour space
/// whose LUT is missing for a direction converts with its curves alone instead of turning black.
// Kernel: "kernel_stream_transform_ext" (gpu/kernels/stream_kernels.h)
class StreamTransform : public Kernel {
public:
    /// The directions.
    static constexpr int forward = 0;
    static constexpr int inverse = 1;

    /// Either texture may be empty until process_textures sets it.
    StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, const SpaceDescriptor& space,
                    int direction, float impact, bool wait_until_completed, const std::string& library_path);

    /// Fetches the LUT (made on the queue on first use), then runs the kernel over the
    /// destination; every pixel reads only itself, so source and destination may be one texture.
    /// A transform that changes nothing (identity curves, no LUT for its direction, impact 1)
    /// copies the source instead, and does nothing when source and destination are one. Throws
    /// std::runtime_error without a source or a destination, texture::memory_exception when not
    /// even the placeholder can be made.
    void process() override;
    /// Identity curves, no LUT for the direction and impact 1: every pixel comes back as it was.
    bool passes_through() const override;
    /// Binds arguments 2 to 10: the LUT fetched by process, the curves, the matrices, the
    /// direction, the two switches and the impact.
    void setup(CommandEncoder& encoder) override;

private:
    SpaceDescriptor space_;
    std::int32_t direction_;
    float impact_;
    /// Fetched by process for the run's setup.
    std::shared_ptr<TextureHolder> lut_texture_;
    std::uint32_t lut_enabled_ = 0;
};

} // namespace korvell
