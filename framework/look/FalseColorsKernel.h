#pragma once

#include "framework/look/OverlayKernel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvell {

class MemoryHolder;

// Kernel: "kernel_falseColor" (framework/shaders/shared/FalseColor.h); the legend through
// "kernel_overlay_image" (OverlayKernel).

/// The false-colour exposure monitor: every pixel's colour becomes one of 16 palette colours
/// chosen by its Rec.709 luminance (alpha kept). With the legend on, a grey ramp bar is laid over
/// the frame first (so the palette colours it too) and the translucent panel of labels "100",
/// "50" and "0" over the result. The legend pictures come from the process-wide overlay caches,
/// in the variant for the destination's width, and are mirrored as the process-wide false-colour
/// overlay type says (999 left to right, 1000 top to bottom) when the kernel is built.
class FalseColorsKernel : public OverlayKernel {
public:
    struct Options {
        /// Draw the legend.
        bool scale_enabled = true;
    };

    /// Either texture may be empty; a chain sets both before each run. Uploads the palette.
    FalseColorsKernel(const void* command_queue, Options options, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    /// With the legend on.
    FalseColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    ~FalseColorsKernel() override;

    void set_options(const Options& options);
    const Options& get_options() const;

    /// Sets the destination, then takes the legend pictures of its width class (fetched, and
    /// decoded on first use, for this kernel's queue) and fits them to it.
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    /// Legend off: one pass from the source. Legend on: ramp over the source into the
    /// destination, false colours into a working texture, labels over them into the destination.
    /// A legend picture that could not be decoded is left out. Throws std::runtime_error without a
    /// source or a destination, texture::memory_exception when the working texture cannot be made.
    void process() override;

    /// The label panel's overlay kernel.
    const OverlayKernel& get_scale() const;

protected:
    /// The legend pictures never change: their fits are shared with the kernels of other frames.
    std::shared_ptr<TextureHolder> make_fitted(const TextureDesc& desc) override;

private:
    std::shared_ptr<Kernel> false_color_;
    std::shared_ptr<OverlayKernel> scale_;
    Options options_;
    std::shared_ptr<MemoryHolder> color_map_;
    std::int32_t levels_;
    /// The false-coloured frame between the ramp and the labels; kept while the size holds.
    std::shared_ptr<TextureHolder> working_;
};

} // namespace korvell
