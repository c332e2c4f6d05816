/*
 * Fits a picture into the destination once and blends it over every frame. set_overlay and
 * set_destination both call fit, which resamples the picture into a cached texture sized and
 * centred for the destination. fitted_ together with the remembered destination size acts as the
 * cache key, and set_overlay drops the cache so a new picture always refits. process copies the
 * source when there is no fitted picture; otherwise it runs the kernel, whose setup binds the
 * fitted texture, the options and the offset.
 */
#include "framework/look/OverlayKernel.h"

#include "framework/look/WorkingTextures.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <cmath>
#include <stdexcept>

namespace korvell {

namespace {

// The name is discarded: the call is made only for its throw, so an unknown mode fails at
// construction rather than at the first fit.
std::int32_t checked_interpolation(int interpolation) {
    ResampleKernel::kernel_name(interpolation); // throws std::invalid_argument for an unknown mode
    return interpolation;
}

} // namespace

OverlayKernel::OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination,
                             const std::shared_ptr<TextureHolder>& overlay, Options options, int interpolation,
                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_overlay_image", source, destination, wait_until_completed, library_path),
      interpolation_(checked_interpolation(interpolation)), options_(options), offset_{0.0f, 0.0f} {
    // Called in the body, after the base constructor has stored the destination, so a kernel built
    // with both textures is fitted at once.
    set_overlay(overlay);
}

OverlayKernel::~OverlayKernel() = default;

void OverlayKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) {
    overlay_ = overlay;
    // Reset before fit so its cache check cannot keep the previous picture's fit when the
    // destination size is unchanged.
    fitted_.reset();
    fit();
}

void OverlayKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
    fit();
}

void OverlayKernel::fit() {
    const auto destination = get_destination();
    if (!destination || !overlay_) return;
    const std::uint64_t dw = destination->get_width(), dh = destination->get_height();
    // The picture is unchanged since the last fit (set_overlay drops it), and so is the size.
    if (fitted_ && dw == fitted_for_width_ && dh == fitted_for_height_) return;

    TextureDesc desc = overlay_->get_desc();
    const float ow = static_cast<float>(desc.width), oh = static_cast<float>(desc.height);
    // Single precision on purpose, the floor shows it: 3840 x (1000 / 3840) falls just below 1000,
    // so a 1000-wide frame gets a 999-wide overlay where double precision would give 1000.
    const float m = std::fmin(static_cast<float>(dw) / ow, static_cast<float>(dh) / oh);
    // Example: a 400 x 200 picture in a 1000 x 1000 destination gives m = min(2.5, 5) = 2.5 and a
    // 1000 x 500 fit, and below, an offset of (0, 250).
    const float fw = std::floor(ow * m), fh = std::floor(oh * m);
    // Written as a negation so that a NaN also fails the test. A zero-sized picture makes m
    // infinite, and 0 x infinity is NaN.
    if (!(fw >= 1.0f && fh >= 1.0f && fw <= static_cast<float>(dw) && fh <= static_cast<float>(dh))) {
        // Too small to show (a thumbnail a pixel wide): runs copy the source.
        fitted_.reset();
        return;
    }
    desc.width = static_cast<std::uint64_t>(fw);
    desc.height = static_cast<std::uint64_t>(fh);
    // The resample writes it, whatever access the picture had.
    desc.mem_flags = TextureDesc::MemFlags::read_write;
    fitted_ = make_fitted(desc);
    fitted_for_width_ = dw;
    fitted_for_height_ = dh;
    // The offset may be fractional: a 999-wide fit in a 1000-wide destination is placed at x =
    // 0.5.
    offset_ = math::float2{(static_cast<float>(dw) - fw) * 0.5f, (static_cast<float>(dh) - fh) * 0.5f};
}

std::shared_ptr<TextureHolder> OverlayKernel::make_fitted(const TextureDesc& desc) {
    auto fitted = desc.make(get_command_queue());
    // A temporary ResampleKernel with this kernel's interpolation mode writes the picture into the
    // new texture.
    ResampleKernel(get_command_queue(), overlay_, fitted, interpolation_, get_wait_completed(), "").process();
    return fitted;
}

void OverlayKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error(get_name() + ": process needs a source and a destination");
    if (!fitted_) {
        // Nothing to draw: the frame passes unchanged.
        if (source != destination)
            PassKernel(get_command_queue(), source, destination, get_wait_completed(), get_library_path()).process();
        return;
    }
    run_into(*this, source, destination);
}

void OverlayKernel::setup(CommandEncoder& encoder) {
    // Nothing is bound without a fit, and process never runs the kernel in that case.
    if (!fitted_) return;
    encoder.set(fitted_, 2);
    encoder.set(options_.opacity, 3);
    encoder.set(static_cast<std::uint32_t>(options_.is_h_flipped), 4);
    encoder.set(static_cast<std::uint32_t>(options_.is_v_flipped), 5);
    encoder.set(offset_, 6);
}

const std::shared_ptr<TextureHolder>& OverlayKernel::get_overlay() const { return overlay_; }

const OverlayKernel::Options& OverlayKernel::get_options() const { return options_; }

const std::shared_ptr<TextureHolder>& OverlayKernel::get_fitted() const { return fitted_; }

const math::float2& OverlayKernel::get_offset() const { return offset_; }

std::int32_t OverlayKernel::get_interpolation() const { return interpolation_; }

} // namespace korvell
