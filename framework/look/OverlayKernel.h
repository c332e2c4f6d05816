#pragma once

#include "core/math/Vector.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/TextureDesc.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvell {

// Kernel: "kernel_overlay_image" (gpu/kernels/overlay_kernels.h)

/// Composites a picture (the false-colour legend) over the source into the destination. The
/// picture is fitted into the destination with its aspect kept and nothing cut off, centred on
/// both axes, resampled once per fit and then blended over every frame with an opacity, mirrored
/// left to right and/or top to bottom on request. Without a fitted picture (none set, or none
/// decoded) a run copies the source.
class OverlayKernel : public Kernel {
public:
    struct Options {
        float opacity = 1.0f;
        bool is_h_flipped = false;
        bool is_v_flipped = false;
    };

    /// `interpolation` picks the fit's resampling (KRVL_InterpolationMode: 0 bilinear, 1 bicubic,
    /// 2 smooth bicubic, 3 box average); another value throws std::invalid_argument. Any texture
    /// may be empty.
    OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& overlay,
                  Options options, int interpolation, bool wait_until_completed, const std::string& library_path);
    ~OverlayKernel() override;

    /// Replaces the picture and fits it to the destination.
    void set_overlay(const std::shared_ptr<TextureHolder>& overlay);
    /// Sets the destination and fits the picture to it.
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    /// Fits the picture into the destination when both are set: a texture of the picture's
    /// description at floor(size x m), m = min(destination width / picture width, destination
    /// height / picture height), filled by a resample of the picture, placed with the remainder
    /// split evenly on both sides. A picture too small to show (a side below one pixel) has no
    /// fitted texture. Without a destination or a picture, an earlier fit stays. Throws
    /// texture::memory_exception.
    void fit();

    /// Runs over the destination; a source that is also the destination is read from a copy.
    /// Throws std::runtime_error without a source or a destination.
    void process() override;
    /// Binds the fitted picture, opacity, flips (as 32-bit integers) and offset (arguments 2 to
    /// 6); binds nothing without a fitted picture.
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<TextureHolder>& get_overlay() const;
    const Options& get_options() const;
    /// Empty until a fit with a destination and a picture.
    const std::shared_ptr<TextureHolder>& get_fitted() const;
    /// The fitted picture's top-left corner in the destination, in pixels.
    const math::float2& get_offset() const;

    /// KRVL_InterpolationMode of the fit.
    std::int32_t get_interpolation() const;

protected:
    /// A texture of `desc` on the kernel's queue holding the picture resampled to it. Kernels whose
    /// pictures never change may hand out a fit made earlier. Throws texture::memory_exception.
    virtual std::shared_ptr<TextureHolder> make_fitted(const TextureDesc& desc);

private:
    std::shared_ptr<TextureHolder> overlay_;
    std::shared_ptr<TextureHolder> fitted_;
    std::int32_t interpolation_;
    Options options_;
    math::float2 offset_;
    /// The destination size `fitted_` was made for: a new destination of that size keeps it.
    std::uint64_t fitted_for_width_ = 0;
    std::uint64_t fitted_for_height_ = 0;
};

} // namespace korvell
