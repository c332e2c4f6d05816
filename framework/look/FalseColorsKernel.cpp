#include "framework/look/FalseColorsKernel.h"

#include "framework/look/WorkingTextures.h"
#include "framework/look/overlay_image_cache.h"
#include "framework/processor/Settings.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"

#include <stdexcept>
#include <vector>

namespace korvell {

namespace {

// KRVL_InterpolationMode: the legend is fitted with a bicubic resample.
constexpr int bicubic = 1;

/// Overlay options from the process-wide false-colour overlay type.
OverlayKernel::Options legend_options() {
    const int type = processor::get_false_colors_overlay_type();
    return {1.0f, type == 999, type == 1000};
}

/// The flattened palette, made once per process.
const std::vector<float>& palette() {
    static const std::vector<float> flat = processor::flatten_false_colors_palette();
    return flat;
}

/// The fit of a legend kernel's picture, shared with the legend kernels of other frames.
std::shared_ptr<TextureHolder> shared_fit(const OverlayKernel& kernel, const TextureDesc& desc,
                                          const overlay::fit_cache::make_function& make) {
    return overlay::fit_cache_instance().get(kernel.get_command_queue(), kernel.get_overlay(), desc.width, desc.height,
                                             kernel.get_interpolation(), make);
}

/// The label panel's kernel: a plain overlay kernel whose fits are shared.
class LegendOverlayKernel final : public OverlayKernel {
public:
    using OverlayKernel::OverlayKernel;

protected:
    std::shared_ptr<TextureHolder> make_fitted(const TextureDesc& desc) override {
        return shared_fit(*this, desc, [&] { return OverlayKernel::make_fitted(desc); });
    }
};

/// Gives `kernel` the destination and the picture, fitting once: a kernel that keeps its picture
/// refits only when the destination's size changed.
void fit_picture(OverlayKernel& kernel, const std::shared_ptr<TextureHolder>& picture,
                 const std::shared_ptr<TextureHolder>& destination) {
    kernel.Kernel::set_destination(destination);
    if (kernel.get_overlay() == picture) {
        kernel.fit();
    } else {
        kernel.set_overlay(picture);
    }
}

} // namespace

FalseColorsKernel::FalseColorsKernel(const void* command_queue, Options options,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : OverlayKernel(command_queue, source, destination, nullptr, legend_options(), bicubic, wait_until_completed,
                    library_path),
      false_color_(std::make_shared<Kernel>(command_queue, "kernel_falseColor", destination, destination,
                                            wait_until_completed, library_path)),
      scale_(std::make_shared<LegendOverlayKernel>(command_queue, destination, destination, nullptr, legend_options(),
                                             bicubic, wait_until_completed, library_path)),
      options_(options),
      color_map_(MemoryHolder::Make(command_queue, palette().data(), palette().size() * sizeof(float), 1)),
      levels_(static_cast<std::int32_t>(palette().size() / 3)) {
    false_color_->encode_handler = [color_map = color_map_, levels = levels_,
                                    kernel = false_color_.get()](CommandEncoder& encoder) {
        encoder.set(color_map, 2);
        encoder.set(levels, 3);
        return CommandEncoder::Size::From(kernel->get_destination());
    };
    // A kernel given its destination here draws its legend without a process_textures first.
    if (destination) set_destination(destination);
}

FalseColorsKernel::FalseColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : FalseColorsKernel(command_queue, Options{true}, source, destination, wait_until_completed, library_path) {}

FalseColorsKernel::~FalseColorsKernel() = default;

void FalseColorsKernel::set_options(const Options& options) { options_ = options; }

const FalseColorsKernel::Options& FalseColorsKernel::get_options() const { return options_; }

void FalseColorsKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    if (!destination) {
        Kernel::set_destination(destination);
        return;
    }
    const int index = overlay::overlay_resolution_index(destination);
    const void* queue = get_command_queue();
    fit_picture(*this, overlay::false_color_gradient_instance().get_image(queue, index), destination);
    fit_picture(*scale_, overlay::false_color_scale_instance().get_image(queue, index), destination);
}

void FalseColorsKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("FalseColorsKernel: process needs a source and a destination");

    if (!options_.scale_enabled || (!get_fitted() && !scale_->get_fitted())) {
        run_into(*false_color_, source, destination);
        return;
    }
    TextureDesc desc = destination->get_desc();
    desc.mem_flags = TextureDesc::MemFlags::read_write;
    if (!has_size(working_, desc) || working_->get_pixel_format() != desc.pixel_format)
        working_ = desc.make(get_command_queue());
    // The ramp bar over the frame, so that the palette colours the bar as well.
    OverlayKernel::process();
    false_color_->process_textures(destination, working_);
    // Fitted already by set_destination: same size.
    scale_->process_textures(working_, destination);
}

const OverlayKernel& FalseColorsKernel::get_scale() const { return *scale_; }

std::shared_ptr<TextureHolder> FalseColorsKernel::make_fitted(const TextureDesc& desc) {
    return shared_fit(*this, desc, [&] { return OverlayKernel::make_fitted(desc); });
}

} // namespace korvell
