/*
 * Builds the edge mask in four steps on each process(): blur the source into a 2D texture, run the
 * derivative kernel into an edges texture of the source's size, blur that texture in place with
 * the mask radius, then resample it into the destination. The single FastBlur is reused for both
 * blurs, its radius changed in between, and all textures except the destination are made per call.
 */
#include "gpu/filters/EdgesDetector.h"

#include "gpu/filters/FastBlur.h"
#include "gpu/textures/IntermediatePixelFormat.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>

namespace korvell {

EdgesDetector::EdgesDetector(const void* command_queue, const Options& options,
                             const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, "kernel_derivative_edges", source, destination, wait_until_completed, library_path),
      options_(options) {
    set_lane_wise(true);
}

void EdgesDetector::set_options(const Options& options) { options_ = options; }

const EdgesDetector::Options& EdgesDetector::get_options() const { return options_; }

void EdgesDetector::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("EdgesDetector: process needs a source and a destination");
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();

    // details 0 gives a 16-pixel pre-blur, 0.5 gives 8.5 and 1 gives 1.
    const float pre_blur = (1.0f - options_.details) * 15.0f + 1.0f;
    TextureDesc desc = source->get_desc();
    desc.pixel_format = intermediate_pixel_format;
    desc.mem_flags = TextureDesc::MemFlags::device_only;
    // The mask is made at the source's size, device-only, in the intermediate format; the
    // destination's size is reached only by the final resample.
    const auto edges = desc.make(queue);

    // Made without textures: each pass gets them explicitly through process_textures.
    FastBlur blur(queue, nullptr, nullptr, pre_blur, FastBlur::gaussian_weights, wait, get_library_path());
    {
        // Always 2D (make_texture would make a one-row source a 1D image).
        TextureDesc blurred_desc;
        blurred_desc.width = source->get_width();
        blurred_desc.height = source->get_height();
        const auto blurred = blurred_desc.make(queue);
        blur.process_textures(source, blurred);
        execute_sized_by_block([&](CommandEncoder& encoder) {
            encoder.set(blurred, 0);
            encoder.set(edges, 1);
            encoder.set(options_.radius, 2);
            encoder.set(options_.edge_strength, 3);
            // The derivative kernel runs once per texel of the edges texture.
            return CommandEncoder::Size::From(edges);
        });
    }
    blur.set_radius(options_.blur_radius);
    // Input and output may be the same texture: the blur writes its horizontal pass to a separate
    // temporary.
    blur.process_textures(edges, edges);
    // Resamples to whatever size the destination has.
    ResampleKernel(queue, edges, destination, 0, wait, get_library_path()).process();
}

} // namespace korvell
