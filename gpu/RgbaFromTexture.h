#pragma once

#include "gpu/Function.h"

#include <memory>
#include <string>

namespace korvell {

/// Writes a texture into a frame of 32-bit float RGBA pixels (width x height of the texture, rows
/// packed without gaps) in host memory or in an OpenCL buffer object; the whole transfer happens
/// in the constructor. A host read has finished when it returns; a device copy or kernel run has
/// been enqueued. Textures not in float32 always go through the kernel, never raw into the frame.
/// Kernel: "kernel_texture_to_buffer" (framework/shaders/shared/RgbaStream.h).
class RgbaFromTexture : public Function {
public:
    /// Throws std::runtime_error when the copy or read fails or a device buffer is smaller than
    /// width x height x 16 bytes.
    RgbaFromTexture(void* command_queue, float* buffer, const std::shared_ptr<TextureHolder>& source,
                    bool is_device_buffer, bool half_float, const std::string& kernel_name, bool wait_until_completed,
                    const std::string& library_path);

private:
    bool is_device_buffer_ = false;
    bool half_float_ = false;
    bool custom_kernel_ = false;
};

} // namespace korvell
