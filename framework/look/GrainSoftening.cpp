/*
 * Softens the frame a grain pass samples, choosing the optical-resolution spline or a Gaussian
 * fast blur by resolution type. The returned texture always differs from the destination the grain
 * pass will write.
 */
#include "framework/look/GrainSoftening.h"

#include "framework/look/OpticalResolution.h"
#include "framework/look/grain_texture_cache.h"
#include "gpu/channels/ChannelsTransform.h"
#include "gpu/filters/FastBlur.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"

namespace korvell {

std::shared_ptr<TextureHolder> soften_for_grain(const Kernel& kernel, const std::shared_ptr<TextureHolder>& source,
                                                const std::shared_ptr<TextureHolder>& destination, float strength,
                                                int resolution_type) {
    const void* queue = kernel.get_command_queue();
    const bool wait = kernel.get_wait_completed();
    const std::string& library = kernel.get_library_path();
    // Deferred, so a working texture is taken from the cache only on the paths that write one.
    const auto working = [&] { return grain_texture_cache_instance().acquire(kernel, destination->get_desc()); };
    std::shared_ptr<TextureHolder> frame = source;
    if (strength > 0.0f) {
        if (resolution_type == 0) {
            // The strength goes to the first three channels; the fourth gets 0.
            OpticalResolution optical(queue, source, nullptr, DeresolutionOptions{{strength, strength, strength, 0.0f}},
                                      ChannelsTransform{}, 0, wait, library);
            // Below a radius of 2/3 the spline is the single weight 1.
            if (optical.is_active(0) || optical.is_active(1) || optical.is_active(2)) {
                frame = working();
                optical.set_destination(frame);
                optical.process();
            }
        } else {
            frame = working();
            FastBlur(queue, source, frame, strength, FastBlur::gaussian_weights, wait, library).process();
        }
    }
    // Reached when the source is the destination and no softening wrote a working texture; the
    // copy keeps the grain pass from reading the texture it writes.
    if (frame == destination) {
        frame = working();
        PassKernel(queue, source, frame, wait, library).process();
    }
    return frame;
}

} // namespace korvell
