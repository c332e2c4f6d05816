#pragma once

#include "gpu/transfer/FrameRows.h"
#include "gpu/runtime/Function.h"

#include <cstddef>
#include <memory>
#include <string>

namespace korvell {

/// Makes a texture from a frame of 32-bit float RGBA pixels in host memory or in an OpenCL buffer
/// object (or, for the plain float32 device copy, a 2D image), rows packed or `FrameRows` apart.
/// A float32 texture is written straight from the rows; a float16 texture (or another kernel)
/// goes through the kernel from a packed staging buffer.
/// Kernel: "kernel_buffer_to_texture" (framework/shaders/shared/RgbaStream.h).
class Rgba2Texture : public Function {
public:
    /// Makes the first texture at once unless `buffer` is null. Throws texture::memory_exception
    /// when the texture cannot be made and std::runtime_error for buffer and kernel failures.
    Rgba2Texture(const void* command_queue, const float* buffer, std::size_t width, std::size_t height,
                 bool is_device_buffer, bool half_float, const std::string& kernel_name, bool wait_until_completed,
                 const std::string& library_path);
    /// The same for rows laid out as `rows` says.
    Rgba2Texture(const void* command_queue, const FrameRows& rows, std::size_t width, std::size_t height,
                 bool half_float, const std::string& kernel_name, bool wait_until_completed,
                 const std::string& library_path);

    /// Stores the size and kind of buffer and, when `buffer` is set, makes a new texture from it:
    /// float16 when half_float was asked for, else float32. A device buffer must hold
    /// width x height x 16 bytes.
    void set(const float* buffer, std::size_t width, std::size_t height, bool is_device_buffer);
    /// The same for rows laid out as `rows` says; a device buffer must hold every row.
    void set(const FrameRows& rows, std::size_t width, std::size_t height);

    virtual std::shared_ptr<TextureHolder> get_texture();

private:
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::shared_ptr<TextureHolder> texture_;
    bool is_device_buffer_ = false;
    bool half_float_ = false;
    bool custom_kernel_ = false;
};

} // namespace korvell
