#include "framework/look/StreamTransform.h"

#include "gpu/luts/CLut.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/luts/stream_lut_cache.h"

#include <stdexcept>

namespace korvell {

namespace {

constexpr std::int32_t none = 2;

/// The 3D texture of a loaded LUT, else empty.
std::shared_ptr<TextureHolder> texture_of(const std::shared_ptr<CLut>& lut) {
    return lut ? lut->get_texture() : nullptr;
}

} // namespace

StreamTransform::StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, const SpaceDescriptor& space,
                                 int direction, float impact, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_stream_transform_ext", source, destination, wait_until_completed, library_path),
      space_(space), direction_(direction), impact_(impact) {}

void StreamTransform::process() {
    if (!get_source() || !get_destination())
        throw std::runtime_error("StreamTransform: process needs a source and a destination");
    // A transform that passes through is a copy, and on its own texture nothing at all.
    const auto& luts = space_.transform_lut;
    if (passes_through()) {
        if (get_source() != get_destination())
            PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), "").process();
        return;
    }
    // Fetched here rather than in setup: a first request makes and uploads the LUT, which must not
    // happen while the kernel's arguments are being set.
    auto& cache = stream_lut_cache_instance();
    const void* queue = get_command_queue();
    lut_texture_ = texture_of(cache.get_lut(queue, space_, direction_));
    const bool loaded = lut_texture_ != nullptr;

    const bool rule = (loaded && direction_ == forward && luts.is_identity == 0) ? luts.forward.enabled != 0
                                                                                 : luts.inverse.enabled != 0;
    // The LUT the cache picked for the direction: without it the bound texture is the zero
    // placeholder, and reading it would blacken the frame.
    const bool picked = (direction_ == inverse && luts.inverse.enabled) || (direction_ == forward && luts.forward.enabled);
    lut_enabled_ = rule && picked && loaded ? 1u : 0u;

    if (!loaded) {
        // The cache's placeholder (direction none always picks it), else a texel of our own.
        lut_texture_ = texture_of(cache.get_lut(queue, space_, none));
        if (!lut_texture_) {
            TextureDesc desc;
            desc.width = desc.height = desc.depth = 1;
            desc.type = TextureDesc::Type::texture_3d;
            const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            lut_texture_ = TextureHolder::Make(queue, desc, zero);
        }
    }
    Kernel::process();
}

bool StreamTransform::passes_through() const {
    const auto& luts = space_.transform_lut;
    const bool lut_for_direction =
        (direction_ == inverse && luts.inverse.enabled) || (direction_ == forward && luts.forward.enabled);
    return space_.transform_func.is_identity != 0 && !lut_for_direction && impact_ == 1.0f;
}

void StreamTransform::setup(CommandEncoder& encoder) {
    const auto& function = space_.transform_func;
    encoder.set(lut_texture_, 2);
    encoder.set(&function.cs_params.gamma, sizeof(function.cs_params.gamma), 3);
    encoder.set(&function.cs_params.log, sizeof(function.cs_params.log), 4);
    encoder.set(function.cs_forward_matrix, 5);
    encoder.set(function.cs_inverse_matrix, 6);
    encoder.set(&direction_, sizeof(direction_), 7);
    encoder.set(lut_enabled_, 8);
    encoder.set(function.is_identity == 0 ? 1u : 0u, 9);
    encoder.set(impact_, 10);
}

} // namespace korvell
