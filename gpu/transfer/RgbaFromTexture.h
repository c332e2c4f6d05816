#pragma once

#include "gpu/transfer/FrameRows.h"
#include "gpu/runtime/Function.h"

#include <cstddef>
#include <memory>
#include <string>

namespace korvell {

/// Writes a texture, or a rectangle of it, into a frame of 32-bit float RGBA pixels in host
/// memory or in an OpenCL buffer object, rows packed or `FrameRows` apart; the whole transfer
/// happens in the constructor. A host read has finished when it returns; a device copy or kernel
/// run has been enqueued. Textures not in float32 always go through the kernel (into a packed
/// staging buffer), never raw into the frame.
/// Kernel: "kernel_texture_to_buffer" (framework/shaders/shared/RgbaStream.h).
class RgbaFromTexture : public Function {
public:
    /// The whole texture, rows packed (width x height of the texture). Throws std::runtime_error
    /// when the copy or read fails or a device buffer is smaller than width x height x 16 bytes.
    RgbaFromTexture(void* command_queue, float* buffer, const std::shared_ptr<TextureHolder>& source,
                    bool is_device_buffer, bool half_float, const std::string& kernel_name, bool wait_until_completed,
                    const std::string& library_path);

    /// A rectangle of the texture.
    struct Region {
        std::size_t x = 0, y = 0, width = 0, height = 0;
    };
    /// `region` of the texture into rows laid out as `rows` says (region.width x region.height
    /// pixels). Throws std::runtime_error, also for a region outside the texture.
    RgbaFromTexture(void* command_queue, const FrameRows& rows, const std::shared_ptr<TextureHolder>& source,
                    const Region& region, bool half_float, const std::string& kernel_name, bool wait_until_completed,
                    const std::string& library_path);

private:
    void copy(const FrameRows& rows, const std::shared_ptr<TextureHolder>& source, const Region& region);

    bool is_device_buffer_ = false;
    bool half_float_ = false;
    bool custom_kernel_ = false;
};

} // namespace korvell
