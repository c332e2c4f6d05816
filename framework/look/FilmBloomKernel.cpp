/*
 * Adds bloom by running a chain of GPU passes on a reduced working copy and blending the spread
 * light over the full-size frame. process resamples the source into the working copy through the
 * ResampleKernel base and builds an edge map from it. The emitter writes its light into a texture
 * of the intermediate format, and the mask blender combines it with the edges back into the
 * working copy, which is then blurred wide. The blender kernel then combines blurred light,
 * emitter, frame and gate mask into output_texture_. Both blender kernels read this object's
 * members through their encode handlers, so those members must be set before each blender run.
 */
#include "framework/look/FilmBloomKernel.h"

#include "framework/look/WorkingTextures.h"
#include "gpu/filters/FastBlur.h"
#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/textures/TextureCopy.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace korvell {

namespace {

// Passed to the ResampleKernel base as its resampling mode, the box average the header names.
constexpr int resample_box_average = 3;

} // namespace

FilmBloomKernel::Settings FilmBloomKernel::settings(const State& state, const TextureDesc& source,
                                                    const Region* region) {
    const auto& b = state.bloom_options;
    Settings s;
    // Without a region the working scale follows only basic_size against the source height.
    float k = working_scale(b.basic_size, source.height);
    // With a region the scale also takes the region's pair ratio i/o and factor s at index c, is
    // capped at 1, and falls back to 1 (full size) when not finite or not positive; for example
    // basic_size 540, height 2160, i/o 1 and s 1 give 0.25.
    if (region) {
        const RegionPairs pairs = region_pairs(*region);
        const auto c = static_cast<std::size_t>(pairs.c);
        const float scaled = b.basic_size / static_cast<float>(source.height) * (pairs.i[c] / pairs.o[c]) * pairs.s[c];
        k = std::isfinite(scaled) && scaled > 0.0f ? std::min(scaled, 1.0f) : 1.0f;
    }
    s.working = working_desc(source, k);
    s.working.mem_flags = TextureDesc::MemFlags::device_only;

    const float diffusion = b.bloom.diffusion_radius();
    s.emitter.upper_threshold = b.bloom.thresholds.upper_threshold();
    s.emitter.diffusion_radius = diffusion;
    s.emitter.brightness = interpolate_range(b.bloom.brightness_amplify);
    // The inverse mask radius is relative to the diffusion radius, so an edge_radius of 2 with a
    // diffusion of 10 gives 20 working pixels.
    s.emitter.inverse_mask_radius = b.bloom.inverse_mask.edge_radius * diffusion;
    s.emitter.falloff = interpolate_range(b.falloff);
    s.edges = {interpolate_range(b.edges_mask.details_radius), b.edges_mask.edge_radius, b.edges_mask.edge_width,
               b.edges_mask.edge_strength};
    s.spread_radius = b.glow_radius();
    return s;
}

// The blender kernels capture this in their handlers, which is why the header forbids copying;
// blender_kernel_ starts with the caller's destination as its own.
FilmBloomKernel::FilmBloomKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : ResampleKernel(command_queue, source, destination, resample_box_average, default_wait_until_completed, ""),
      OverscanMask(), state_(state), output_texture_(destination),
      mask_blender_kernel_(std::make_shared<Kernel>(command_queue, "kernel_glowMaskBlender", nullptr, nullptr,
                                                    wait_until_completed, library_path)),
      blender_kernel_(std::make_shared<Kernel>(command_queue, "kernel_glowBlender", nullptr, destination,
                                               wait_until_completed, library_path)) {
    // edges_texture_ holds a texture only during process, which resets it after the run.
    mask_blender_kernel_->encode_handler = [this](CommandEncoder& encoder) {
        encoder.set(edges_texture_, 2);
        return CommandEncoder::Size{};
    };
    blender_kernel_->set_lane_wise(true);
    // Binds arguments 2 to 8; frame_ points at a frame only while process runs the blend.
    blender_kernel_->encode_handler = [this](CommandEncoder& encoder) {
        const auto& b = state_.bloom_options;
        encoder.set(frame_, 2);
        encoder.set(emitter_texture_, 3);
        encoder.set(static_cast<std::uint32_t>(b.mask_view.mode ? 1 : 0), 4);
        encoder.set(interpolate_range(b.lights_mask_level), 5);
        encoder.set(interpolate_range(b.impact), 6);
        encoder.set(interpolate_range(b.saturation), 7);
        encoder.set(overscan_mask_, 8);
        return CommandEncoder::Size{};
    };
}

FilmBloomKernel::~FilmBloomKernel() = default;

// The caller's destination lives in output_texture_, because process points the base's destination
// at the working copy.
std::shared_ptr<TextureHolder> FilmBloomKernel::get_destination() const { return output_texture_; }

void FilmBloomKernel::set_source(const std::shared_ptr<TextureHolder>& source) { ResampleKernel::set_source(source); }

void FilmBloomKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    output_texture_ = destination;
}

void FilmBloomKernel::set_state(const State& state) { state_ = state; }

void FilmBloomKernel::assign_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

// Keeps a texture whose size already matches the working description and makes the others from it,
// with the emitter in the intermediate format.
void FilmBloomKernel::prepare_textures(const TextureDesc& working) {
    TextureDesc half = working;
    half.pixel_format = intermediate_pixel_format;
    const void* queue = get_command_queue();
    if (!has_size(resampled_texture_, working)) resampled_texture_ = working.make(queue);
    // The spread light keeps the source's format, which CPU devices handle faster than half floats.
    if (!has_size(blurred_texture_, working)) blurred_texture_ = working.make(queue);
    if (!has_size(edges_texture_, working)) edges_texture_ = working.make(queue);
    if (!has_size(emitter_texture_, working)) emitter_texture_ = half.make(queue);
}

void FilmBloomKernel::process() {
    const auto source = get_source();
    const auto output = output_texture_;
    if (!source || !output) throw std::runtime_error("FilmBloomKernel: process needs a source and a destination");
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    // Settings are derived anew on every run, with a null region meaning the whole frame.
    const Settings s = settings(state_, source->get_desc(), get_region().get());

    prepare_textures(s.working);
    // The resampling base writes the working copy; the caller's destination is output_texture_.
    Kernel::set_destination(resampled_texture_);
    run_into(*this, source, resampled_texture_);

    EdgesDetector(queue, s.edges, resampled_texture_, edges_texture_, wait, library).process();
    FilmBloomEmitterKernel(queue, s.emitter, nullptr, nullptr, wait, library)
        .process_textures(resampled_texture_, emitter_texture_);
    // Overwrites the working copy with the edge-masked emitter light, so after this step it no
    // longer holds the resampled frame.
    mask_blender_kernel_->process_textures(emitter_texture_, resampled_texture_);
    // The blur spreads that masked light into blurred_texture_ by the spread radius.
    FastBlur(queue, resampled_texture_, blurred_texture_, s.spread_radius, FastBlur::gaussian_weights, wait, library)
        .process();

    overscan_mask_or_fallback(overscan_mask_, source);
    // In place, the frame is read from a copy.
    frame_ = source == output ? copy_texture(queue, source, source->get_desc(), wait) : source;
    blender_kernel_->process_textures(blurred_texture_, output);
    // Drops the frame, or the copy made for in-place runs, right after the blend.
    frame_.reset();

    // All working textures are released, so the next run makes them again in prepare_textures.
    resampled_texture_.reset();
    blurred_texture_.reset();
    edges_texture_.reset();
    emitter_texture_.reset();
}

} // namespace korvell
