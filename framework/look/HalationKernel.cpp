#include "framework/look/HalationKernel.h"

#include "framework/look/WorkingTextures.h"
#include "gpu/filters/BlendKernel.h"
#include "gpu/filters/DilateKernel.h"
#include "gpu/filters/ErodeKernel.h"
#include "gpu/filters/GaussianBlur.h"
#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace korvell {

namespace {

constexpr std::int32_t blend_normal = 0;
constexpr std::int32_t interpolation_bicubic = 1;

// Red and green are spread in the log-linear encoding; the first blurs steepen it with the
// power, the second contrast blur not.
ChannelsTransform spread_transform(float red_slope, float green_slope, float blue_slope) {
    return log_linear_transform({red_slope, green_slope, blue_slope, 0.0f}, {1, 1, 0, 0});
}

} // namespace

HalationKernel::Settings HalationKernel::settings(const State& state, const TextureDesc& source, const Region* region) {
    const auto& h = state.halation_options;
    Settings s;
    s.working = working_desc(source, working_scale(h.basic_size, source.height));
    s.working.mem_flags = TextureDesc::MemFlags::device_only;

    const float high = std::clamp(interpolate_range(h.exposure.high), 0.0f, 1.0f);
    s.dilation = static_cast<std::size_t>(std::floor((1.0f - high) * 3.0f)) + 4;
    s.power = interpolate_range(h.power);
    s.scattering_amp = 1.0f / (s.power - h.power.out_min + 1.0f);
    s.smoothness = interpolate_range(h.smoothness);

    // The local diffusion is given in pixels of a frame `basic_size` rows tall; a smaller frame
    // (or a region of one) spreads it over proportionally fewer rows.
    float basis = h.basic_size;
    if (region) {
        const RegionPairs pairs = region_pairs(*region);
        basis *= pairs.s[static_cast<std::size_t>(pairs.c)];
    }
    float rows = static_cast<float>(s.working.height) / basis;
    if (!std::isfinite(rows) || !(rows > 0.0f)) rows = 1.0f;
    const float red = interpolate_range(h.local_diffusion) * (1.0f + s.smoothness / 3.0f) * rows +
                      0.7734f * interpolate_range(h.global_diffusion);
    const float green = red * interpolate_range(h.hue);
    s.radius = {red, green, 0.0f, 0.0f};
    s.second_radius = {red * (1.0f + s.power), green * (1.0f + s.power), 0.0f, 0.0f};
    return s;
}

HalationKernel::HalationKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : ResampleKernel(command_queue, source, nullptr, 0, wait_until_completed, library_path), OverscanMask(),
      state_(state), output_texture_(destination),
      layer_kernel_(std::make_shared<Kernel>(command_queue, "kernel_halation_layer", nullptr, nullptr,
                                             wait_until_completed, library_path)),
      mask_kernel_(std::make_shared<Kernel>(command_queue, "kernel_halation_mask", nullptr, nullptr,
                                            wait_until_completed, library_path)),
      contrast_kernel_(std::make_shared<Kernel>(command_queue, "kernel_halation_contrast", nullptr, nullptr,
                                                wait_until_completed, library_path)),
      blend_kernel_(std::make_shared<BlendKernel>(command_queue, nullptr, nullptr, nullptr, nullptr, 0.0f, blend_normal,
                                                  interpolation_bicubic, default_wait_until_completed, "")) {
    const auto ramp_edges = [this](CommandEncoder& encoder) {
        const auto& exposure = state_.halation_options.exposure;
        encoder.set(interpolate_range(exposure.low), 2);
        encoder.set(interpolate_range(exposure.high), 3);
        return CommandEncoder::Size{};
    };
    // The layer runs sixteen texels of a row per work item where the device takes buffers.
    layer_kernel_->set_lane_wise(true);
    mask_kernel_->encode_handler = ramp_edges;
    contrast_kernel_->encode_handler = ramp_edges;
    layer_kernel_->encode_handler = [this](CommandEncoder& encoder) {
        const auto& h = state_.halation_options;
        const float power = interpolate_range(h.power);
        encoder.set(resampled_texture_, 2);
        encoder.set(halation_texture_, 3);
        encoder.set(halation_mask_texture_, 4);
        encoder.set(static_cast<std::uint32_t>(h.mask_view.mode ? 1 : 0), 5);
        encoder.set(interpolate_range(h.opacity), 6);
        encoder.set(interpolate_range(h.exposure.threshold), 7);
        encoder.set(interpolate_range(h.exposure.low), 8);
        encoder.set(interpolate_range(h.exposure.high), 9);
        encoder.set(interpolate_range(h.global_diffusion), 10);
        encoder.set(1.0f / (power - h.power.out_min + 1.0f), 11);
        encoder.set(interpolate_range(h.blue_compensation), 12);
        encoder.set(power, 13);
        encoder.set(overscan_mask_, 14);
        return CommandEncoder::Size{};
    };
}

HalationKernel::~HalationKernel() = default;

std::shared_ptr<TextureHolder> HalationKernel::get_destination() const { return output_texture_; }

void HalationKernel::set_source(const std::shared_ptr<TextureHolder>& source) { ResampleKernel::set_source(source); }

void HalationKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    output_texture_ = destination;
}

void HalationKernel::set_state(const State& state) { state_ = state; }

void HalationKernel::assign_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

void HalationKernel::prepare_textures(const TextureDesc& working) {
    // The mask is half float; the working copy and the contrast image keep the source's format,
    // which CPU devices read and write faster than half floats.
    TextureDesc half = working;
    half.pixel_format = intermediate_pixel_format;
    const void* queue = get_command_queue();
    if (!has_size(halation_texture_, working)) halation_texture_ = working.make(queue);
    if (!has_size(resampled_texture_, working)) resampled_texture_ = working.make(queue);
    if (!has_size(halation_mask_texture_, working)) halation_mask_texture_ = half.make(queue);
}

void HalationKernel::process() {
    const auto source = get_source();
    const auto output = output_texture_;
    if (!source || !output) {
        resampled_texture_.reset();
        halation_mask_texture_.reset();
        halation_texture_.reset();
        throw std::runtime_error("HalationKernel: process needs a source and a destination");
    }
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const Settings s = settings(state_, source->get_desc(), get_region().get());

    prepare_textures(s.working);
    // The resampling base writes the working copy; the caller's destination is output_texture_.
    Kernel::set_destination(resampled_texture_);
    run_into(*this, source, resampled_texture_);

    // A blend reads its overlay while it writes, so it never writes the overlay's image: it
    // writes a texture of its own, which then takes the working copy's place. With no
    // smoothness the blends leave their source as it is and are skipped, with the erosion whose
    // result the second blend would discard.
    const bool soften = s.smoothness > 0.0f;
    const auto blend_into_working_copy = [&](const std::shared_ptr<TextureHolder>& base,
                                             const std::shared_ptr<TextureHolder>& overlay) {
        auto blended = resampled_texture_->get_desc().make(queue);
        blend_kernel_->set_opacity(s.smoothness);
        blend_kernel_->set_overlay(overlay);
        blend_kernel_->process_textures(base, blended);
        resampled_texture_ = std::move(blended);
    };

    ErodeKernel(queue, resampled_texture_, halation_texture_, 1, 1, wait, library).process();
    if (soften) blend_into_working_copy(resampled_texture_, halation_texture_);

    mask_kernel_->process_textures(source, halation_mask_texture_);
    DilateKernel(queue, halation_mask_texture_, halation_mask_texture_, s.dilation, 1, wait, library).process();

    const float p = 1.0f + s.power;
    GaussianBlur spread(queue, resampled_texture_, halation_texture_, s.radius,
                        spread_transform(6.35f * p, 4.35f * p, 4.0f), 0, 1e-8f, wait, library);
    spread.process_textures(halation_mask_texture_, halation_mask_texture_);
    contrast_kernel_->process_textures(resampled_texture_, halation_texture_);
    spread.process_textures(halation_texture_, halation_texture_);
    GaussianBlur(queue, halation_texture_, halation_texture_, s.second_radius, spread_transform(3.35f, 2.35f, 1.0f), 0,
                 1e-8f, wait, library)
        .process();

    if (soften) {
        ErodeKernel(queue, resampled_texture_, resampled_texture_, 1, 1, wait, library).process();
        blend_into_working_copy(source, resampled_texture_);
    } else {
        // Opacity 0: the frame resampled as the blend reads it; the overlay takes no part.
        blend_kernel_->set_opacity(0.0f);
        blend_kernel_->set_overlay(halation_texture_);
        blend_kernel_->process_textures(source, resampled_texture_);
    }

    overscan_mask_or_fallback(overscan_mask_, source);
    run_into(*layer_kernel_, source, output);

    resampled_texture_.reset();
    halation_mask_texture_.reset();
    halation_texture_.reset();
}

} // namespace korvell
