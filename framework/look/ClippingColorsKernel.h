#pragma once

#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

// Kernel: "kernel_clipping_colors" (framework/shaders/shared/ClippingColors.h)

/// The clipping monitor: pixels whose Rec.601 luma is at or below the low threshold turn pure
/// blue, those at or above the high threshold pure red (the low test first, so with low >= high a
/// pixel passing both is blue); alpha and every other pixel are kept. One pass.
class ClippingColorsKernel : public Kernel {
public:
    struct Thresholds {
        float low = 0.0f;
        float high = 1.0f;
    };

    /// Either texture may be empty; a chain sets both before each run.
    ClippingColorsKernel(const void* command_queue, Thresholds thresholds,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path);
    /// Thresholds {0, 1}.
    ClippingColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path);

    void set_thresholds(float low, float high);
    const Thresholds& get_thresholds() const;

    /// Runs over the destination; a source that is also the destination is read from a copy.
    /// Throws std::runtime_error without a source or a destination.
    void process() override;
    /// Binds low and high (arguments 2 and 3).
    void setup(CommandEncoder& encoder) override;

private:
    Thresholds thresholds_;
};

} // namespace korvell
