#pragma once

#include "core/math/Vector.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Lays an overlay (a gate image or a gate mask) centred over the picture. Above and below an
/// overlay shorter than the frame the picture continues a whole overlay height further on and the
/// overlay repeats, like the neighbouring frames of a film strip; beside a narrower one the
/// picture is black.
// Kernel: "kernel_korvell_overscan_overlay" (framework/shaders/shared/Overscan.h)
class OverscanOverlayKernel : public Kernel {
public:
    struct Options {
        float opacity = 1.0f;
        bool is_h_flipped = false;
        bool is_v_flipped = false;
    };

    OverscanOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination,
                          const std::shared_ptr<TextureHolder>& overlay, Options options, bool wait_until_completed,
                          const std::string& library_path);

    /// Replaces the overlay for the next run.
    void set_overlay(const std::shared_ptr<TextureHolder>& overlay);

    /// Runs over the destination; a source that is also the destination is read from a copy.
    /// Throws std::runtime_error without a source, a destination or an overlay.
    void process() override;
    /// Centres the overlay over the destination (a larger overlay gives a negative offset) when
    /// both are set, then binds overlay, opacity, flips and offset (arguments 2 to 6).
    void setup(CommandEncoder& encoder) override;

private:
    std::shared_ptr<TextureHolder> overlay_;
    Options options_;
    /// The overlay's top-left corner in the destination, in pixels.
    math::float2 offset_;
};

} // namespace korvell
