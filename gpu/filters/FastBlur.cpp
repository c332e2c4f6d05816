/*
 * Implements a separable blur. set_radius() turns the radius into a sample table of paired tap
 * weights and offsets plus a scale, uploads both lists as device buffers and keeps them in
 * options_. fast_process() runs a horizontal then a vertical pass of the line kernel through a
 * temporary texture; a scale above 1 shrinks the image by that factor first and stretches the
 * result back afterwards. A zero radius only copies source to destination.
 */
#include "gpu/filters/FastBlur.h"

#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace korvell {

namespace {

// Only the two kinds declared by FastBlur are accepted; anything else throws
// std::invalid_argument.
int checked_kind(int weights_kind) {
    if (weights_kind != FastBlur::gaussian_weights && weights_kind != FastBlur::spline_weights)
        throw std::invalid_argument("FastBlur: unknown weights kind " + std::to_string(weights_kind));
    return weights_kind;
}

void normalise(std::vector<float>& weights) {
    const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
    // A zero sum, all taps vanished, leaves the weights unscaled rather than dividing by zero.
    if (sum > 0.0f)
        for (float& w : weights) w /= sum;
}

bool same_size(const std::shared_ptr<TextureHolder>& a, const std::shared_ptr<TextureHolder>& b) {
    return a->get_width() == b->get_width() && a->get_height() == b->get_height();
}

} // namespace

FastBlur::FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, float radius, int weights_kind,
                   bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_convolve2_line", source, destination, wait_until_completed, library_path),
      weights_kind_(checked_kind(weights_kind)) {
    set_lane_wise(true);
    // The table is built here so options_ hold buffers before the first process().
    set_radius(radius);
}

// Defaults to Gaussian weights.
FastBlur::FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed,
                   const std::string& library_path)
    : FastBlur(command_queue, source, destination, radius, gaussian_weights, wait_until_completed, library_path) {}

void FastBlur::make_gaussian_blur_weights(std::vector<float>& weights, int count, float sigma) {
    weights.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    if (count <= 0) return;
    // An odd count puts the centre in the middle: 7 taps give centre 3 and offsets -3 to 3.
    const int centre = static_cast<int>(std::floor(static_cast<float>(count) * 0.5f));
    // A vanishing sigma is the limit of the curve: all weight on the centre tap.
    if (!(sigma > 0.0f)) {
        weights[static_cast<std::size_t>(centre)] = 1.0f;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float d = static_cast<float>(i - centre) / sigma;
        // With count 7 and sigma 2 the outer taps weigh exp(-1.125) before normalising.
        weights[static_cast<std::size_t>(i)] = std::exp(-0.5f * d * d);
    }
    normalise(weights);
}

void FastBlur::make_spline_blur_weights(std::vector<float>& weights, float s) {
    weights.clear();
    if (s == 0.0f) {
        weights.push_back(1.0f);
        return;
    }
    // For s = 11: k = 17, m = 9, m is odd so half = 13, giving 27 taps from -13 to 13; any s below
    // about 3.34 sets k to 4.
    int k = static_cast<int>(std::ceil(1.5f * s));
    if (k < 5) k = 4;
    const int m = static_cast<int>(std::ceil(static_cast<float>(k) * 0.5f));
    // half is always odd (m + 5 for even m, m + 4 for odd), so the tap count 2 x half + 1 leaves
    // an even c + 1 when folded.
    const int half = m % 2 == 0 ? m + 5 : m + 4;
    for (int d = -half; d <= half; ++d) {
        const float e = static_cast<float>(d) / s;
        float w = 0.0f;
        // Taps at 1.5 x s or farther from the centre weigh nothing; the three pieces cover the
        // rest.
        if (e <= -1.5f || e >= 1.5f) w = 0.0f;
        else if (e < -0.5f) w = (e + 1.5f) * (e + 1.5f) * 0.5f;
        else if (e <= 0.5f) w = 1.3333334f - e * e;
        else w = (e - 1.5f) * (e - 1.5f) * 0.5f;
        weights.push_back(w);
    }
    normalise(weights);
}

FastBlur::SampleTable FastBlur::make_sample_table(float radius, int weights_kind) {
    checked_kind(weights_kind);
    // A negative or non-finite radius would index the tables backwards or never stop halving.
    if (!std::isfinite(radius) || radius < 0.0f) radius = 0.0f;
    SampleTable table;
    // Each halving doubles the scale, so a x scale stays radius / sqrt(2) while a ends at most
    // pass_limit.
    float a = radius / std::numbers::sqrt2_v<float>;
    while (a > static_cast<float>(pass_limit)) {
        table.scale *= 2.0f;
        a *= 0.5f;
    }

    std::vector<float> base;
    if (a == 0.0f) {
        base = {0.0f, 1.0f, 0.0f};
    } else {
        // n is always odd: a = 2.5 gives ceil 3, n = 11 and a sigma of 5/3.
        const int n = 4 * static_cast<int>(std::ceil(a)) - 1;
        if (weights_kind == gaussian_weights) {
            make_gaussian_blur_weights(base, n, 2.0f * a / 3.0f);
        } else if (n > 8) {
            // n above 8 means ceil(a) is at least 3, so n is 11 or more.
            make_spline_blur_weights(base, static_cast<float>(n));
        } else {
            // Small spline blurs: the Gaussian of a three times larger radius.
            make_gaussian_blur_weights(base, 4 * static_cast<int>(std::ceil(3.0f * a)) - 1, 2.0f * a);
        }
    }

    // Fold the symmetric taps into pairs: the centre tap is halved and shared by both sides of
    // the first pair. Every base has an even c + 1, so no tap is left over.
    const std::size_t c = base.size() / 2;
    std::vector<float> h(c + 1);
    h[0] = base[c] * 0.5f;
    for (std::size_t k = 1; k <= c; ++k) h[k] = base[c - k];
    // A 7-tap base gives c = 3, h = {b3 / 2, b2, b1, b0} and 2 samples: weights b3/2 + b2 and b1 +
    // b0, offsets b2 / w0 and 2 + b0 / w1.
    const std::size_t samples = (c + 1) / 2;
    table.weights.resize(samples);
    table.offsets.resize(samples);
    for (std::size_t j = 0; j < samples; ++j) {
        const float w = h[2 * j] + h[2 * j + 1];
        table.weights[j] = w;
        // Two vanished taps have no centre of weight; their pair adds nothing anyway.
        table.offsets[j] = static_cast<float>(2 * j) + (w > 0.0f ? h[2 * j + 1] / w : 0.0f);
    }
    return table;
}

void FastBlur::set_radius(float radius) {
    // The same clamp as in make_sample_table, so the stored radius is the one the table used.
    if (!std::isfinite(radius) || radius < 0.0f) radius = 0.0f;
    // All entries hold the same value; get_radius() reads the first.
    radius_.fill(radius);
    const SampleTable table = make_sample_table(radius, weights_kind_);
    // Weights and offsets have the same length, so one byte count serves both buffers.
    const std::size_t bytes = table.weights.size() * sizeof(float);
    Options options;
    options.weights = MemoryHolder::Make(get_command_queue(), table.weights.data(), bytes, 1);
    options.offsets = MemoryHolder::Make(get_command_queue(), table.offsets.data(), bytes, 1);
    options.samples = static_cast<int>(table.weights.size());
    options.scale = table.scale;
    // Options are replaced whole, only after both buffers were made.
    options_ = std::move(options);
}

const FastBlur::Options& FastBlur::get_options() const { return options_; }

float FastBlur::get_radius() const { return radius_[0]; }

void FastBlur::process() { fast_process(get_source(), get_destination(), options_); }

void FastBlur::convolve(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                        const Options& options, float dx, float dy) {
    execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(input, 0);
        encoder.set(output, 1);
        encoder.set(options.weights, 2);
        encoder.set(options.offsets, 3);
        encoder.set(static_cast<std::int32_t>(options.samples), 4);
        // (1, 0) walks along rows, (0, 1) along columns.
        encoder.set(CommandEncoder::float2v{dx, dy}, 5);
        return CommandEncoder::Size::From(output);
    });
}

void FastBlur::fast_process(const std::shared_ptr<TextureHolder>& source,
                            const std::shared_ptr<TextureHolder>& destination, const Options& options) {
    if (!source || !destination) throw std::runtime_error("FastBlur: process needs a source and a destination");
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();

    // With a zero radius a copy suffices; source and destination being one texture leaves nothing
    // to do.
    if (std::all_of(radius_.begin(), radius_.end(), [](float r) { return r == 0.0f; })) {
        // Copying an image onto itself would bind it for reading and writing in one run.
        if (source != destination) PassKernel(queue, source, destination, wait, library).process();
        return;
    }

    TextureDesc desc = source->get_desc();
    // A tiny image keeps at least one texel when a large radius divides it away.
    desc.width = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(desc.width) / options.scale));
    desc.height =
        std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(desc.height) / options.scale));
    desc.pixel_format = intermediate_pixel_format;
    desc.mem_flags = TextureDesc::MemFlags::device_only;
    // Holds the horizontal pass, so neither pass reads and writes the same texture.
    const auto temp = desc.make(queue);

    std::shared_ptr<TextureHolder> input = source;
    std::shared_ptr<TextureHolder> output = destination;
    if (options.scale > 1.0f) {
        const auto small = desc.make(queue);
        // Above 2 the source is resampled into the small texture; otherwise a PassKernel copies it
        // there.
        if (options.scale > 2.0f) ResampleKernel(queue, source, small, 0, wait, library).process();
        else PassKernel(queue, source, small, wait, library).process();
        input = small;
        output = small;
    } else if (!same_size(source, destination)) {
        // The passes clamp their reads to the output's size, so they run at the source's size.
        output = desc.make(queue);
    }

    // The horizontal pass reads input and writes temp; the vertical pass reads temp and writes
    // output.
    convolve(input, temp, options, 1.0f, 0.0f);
    convolve(temp, output, options, 0.0f, 1.0f);

    if (options.scale > 1.0f) {
        // At 2 or above the small result is resampled up to the destination; below 2 a PassKernel
        // copies it.
        if (options.scale >= 2.0f) ResampleKernel(queue, output, destination, 0, wait, library).process();
        else PassKernel(queue, output, destination, wait, library).process();
    } else if (output != destination) {
        // Reached only when sizes differ at scale 1: the source-sized result is copied into the
        // destination.
        PassKernel(queue, output, destination, wait, library).process();
    }
}

} // namespace korvell
