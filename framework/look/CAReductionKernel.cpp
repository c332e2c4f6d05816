/*
 * Reduces chromatic fringes in a fixed chain of GPU passes. The source is resampled into a working
 * copy, which is blurred, edge-detected, turned into a fringe path by the overlay kernel, dilated
 * and chroma-averaged. The full-size reduction kernel then reads the path and the averaged copy to
 * write the destination. The sub-kernels' encode handlers read run_ and the working textures
 * through this, so process must fill run_ and make the textures before any of those kernels runs.
 */
#include "framework/look/CAReductionKernel.h"

#include "framework/look/WorkingTextures.h"
#include "gpu/filters/DilateKernel.h"
#include "gpu/filters/EdgesDetector.h"
#include "gpu/filters/GaussianBlur.h"
#include "gpu/filters/SaturationAverage.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korvell {

namespace {

const EdgesDetector::Options edges_options{1.0f, 2.0f, 3.0f, 4.0f};

} // namespace

CAReductionKernel::Settings CAReductionKernel::settings(const State& state, const TextureDesc& source) {
    const auto& reduction = state.input.ca_reduction;
    Settings s;
    s.working = working_desc(source, working_scale(reduction.basic_size, source.height));
    s.amount = interpolate_range(reduction.amount);
    // A radius below 0 (a range stored upside down) blurs nothing and averages one texel.
    const float d = std::max(0.0f, interpolate_range(reduction.details));
    // Worked example: d = 3 gives details 0.75 and average_size ceil(1.5) + 1 = 3, while d = 0
    // gives details 0 and average_size 1.
    s.blur_radius = d;
    s.details = d * 0.25f;
    s.average_size = static_cast<std::size_t>(std::ceil(d * 0.5f)) + 1;
    return s;
}

CAReductionKernel::CAReductionKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : ResampleKernel(command_queue, source, destination, 0, wait_until_completed, library_path), state_(state),
      destination_(destination),
      overlay_kernel_(std::make_shared<Kernel>(command_queue, "kernel_ca_reduction_overlay", source, nullptr,
                                               wait_until_completed, library_path)),
      reduction_kernel_(std::make_shared<Kernel>(command_queue, "kernel_ca_reduction", source, destination,
                                                 wait_until_completed, library_path)) {
    // Sizes the working textures early when a source is known. process calls prepare_textures
    // again on every run, because the source size may change and the textures are released after
    // each run.
    if (source) prepare_textures(settings(state_, source->get_desc()).working);
    // The lambda keeps a raw this. The class cannot be copied, so the pointer stays tied to the
    // object that owns overlay_kernel_. The dispatch is sized by path_, the working size, not the
    // full frame.
    overlay_kernel_->encode_handler = [this](CommandEncoder& encoder) {
        encoder.set(edges_, 2);
        encoder.set(blurred_, 3);
        encoder.set(run_.amount, 4);
        encoder.set(run_.details, 5);
        return CommandEncoder::Size::From(path_);
    };
    // Binds the fringe path and reduced_, which by now holds the averaged chroma. The dispatch is
    // sized by the caller's full-size destination_.
    reduction_kernel_->encode_handler = [this](CommandEncoder& encoder) {
        encoder.set(path_, 2);
        encoder.set(reduced_, 3);
        return CommandEncoder::Size::From(destination_);
    };
}

CAReductionKernel::~CAReductionKernel() = default;

std::shared_ptr<TextureHolder> CAReductionKernel::get_destination() const { return destination_; }

void CAReductionKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    destination_ = destination;
}

void CAReductionKernel::set_state(const State& state) { state_ = state; }

void CAReductionKernel::prepare_textures(const TextureDesc& working) {
    // A texture is made only when has_size reports that it does not match the working description,
    // so same-size runs reuse what prepare_textures already made.
    for (auto* texture : {&reduced_, &path_, &blurred_, &edges_})
        if (!has_size(*texture, working)) *texture = working.make(get_command_queue());
}

void CAReductionKernel::process() {
    const auto source = get_source();
    const auto destination = destination_;
    if (!source || !destination)
        throw std::runtime_error("CAReductionKernel: process needs a source and a destination");
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    // Must be set before any sub-kernel runs, since the encode handlers read amount and details
    // from run_.
    run_ = settings(state_, source->get_desc());
    const Settings& s = run_;

    prepare_textures(s.working);
    // The resampling base writes the working copy; the caller's destination stays in destination_.
    Kernel::set_destination(reduced_);
    run_into(*this, source, reduced_);

    GaussianBlur(queue, reduced_, blurred_, {s.blur_radius, s.blur_radius, s.blur_radius, 0.0f},
                 log_linear_transform({12.75f, 12.75f, 12.75f, 0.0f}, {1, 1, 1, 0}), 0, 0.001f, wait, library)
        .process();
    EdgesDetector(queue, edges_options, reduced_, edges_, wait, library).process();
    // The path is made from the edge map in a texture of its own: reading and writing one image
    // in a single run is undefined.
    overlay_kernel_->process_textures(reduced_, path_);
    DilateKernel(queue, path_, path_, 1, 1, default_wait_until_completed, "").process();
    // Runs in place after the blur and the edge detection, which must read reduced_ before its
    // chroma is averaged.
    SaturationAverage(queue, reduced_, reduced_, s.average_size, 1, wait, library).process();

    run_into(*reduction_kernel_, source, destination);

    // Releases the working textures after each run.
    reduced_.reset();
    blurred_.reset();
    path_.reset();
    edges_.reset();
}

} // namespace korvell
