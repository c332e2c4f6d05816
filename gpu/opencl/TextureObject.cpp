/*
 * Maps texture descriptions to OpenCL image formats and types, and turns OpenCL statuses into the
 * texture layer's exceptions. It also holds the state that both texture storages share.
 * TextureObject keeps the description, from which every size getter and get_length derive.
 * check_device_source validates a device object before a subclass copies from it.
 * get_contents_vector sizes a vector from get_length and hands it to the subclass's get_contents.
 */
#include "gpu/opencl/TextureObject.h"

#include "gpu/opencl/EnqueueCheck.h"

#include <string>

namespace korvell::opencl {

// A value cast from outside the enumeration matches no case and reaches the throw after the
// switch, whose message prints the value as an integer.
cl_channel_type texture_channel_type(TextureDesc::PixelFormat format) {
    using PF = TextureDesc::PixelFormat;
    switch (format) {
        case PF::float16: return CL_HALF_FLOAT;
        case PF::float32: return CL_FLOAT;
        // Kernels read every image as float4: 8- and 16-bit images are normalised so that the
        // float read is defined (value / 255, value / 65535). The bytes are the same.
        case PF::uint8: return CL_UNORM_INT8;
        case PF::uint16: return CL_UNORM_INT16;
        // uint32 has no entry in the mapping above, so it is refused here with its own message
        // instead of the generic one below.
        case PF::uint32:
            throw texture::memory_exception(
                "Unable to create texture: pixel format uint32 cannot be read by the float image reads");
    }
    throw texture::memory_exception("Unable to create texture: unknown pixel format " +
                                    std::to_string(static_cast<int>(format)));
}

cl_mem_object_type texture_image_type(TextureDesc::Type type) {
    switch (type) {
        case TextureDesc::Type::texture_1d: return CL_MEM_OBJECT_IMAGE1D;
        case TextureDesc::Type::texture_2d: return CL_MEM_OBJECT_IMAGE2D;
        case TextureDesc::Type::texture_3d: return CL_MEM_OBJECT_IMAGE3D;
    }
    throw texture::memory_exception("Unable to create texture: unknown texture type " +
                                    std::to_string(static_cast<int>(type)));
}

std::runtime_error texture_create_error(cl_int status) {
    return std::runtime_error("Unable to create texture: " + std::to_string(status));
}

// Out-of-memory statuses become allocation_error so a caller can catch just those, release idle
// textures and try again. Every other status becomes the plain runtime_error of
// texture_create_error.
void throw_texture_allocation_error(cl_int status) {
    if (is_out_of_memory(status)) throw allocation_error("Unable to create texture: " + std::to_string(status));
    throw texture_create_error(status);
}

// Example: a 2 x 2 x 1 texture of 4 channels with 2 bytes per component gives 2 * 2 * 1 * 4 * 2 =
// 32 bytes.
std::uint64_t texture_length(const TextureDesc& desc) {
    return desc.width * desc.height * desc.depth * desc.channels * TextureDesc::bytes_per_component(desc.pixel_format);
}

void check_texture_channels(const TextureDesc& desc) {
    // Device textures are always RGBA; another count would make get_length() lie about the bytes
    // a read writes.
    if (desc.channels != 4)
        throw texture::memory_exception("Unable to create texture: textures have 4 channels, not " +
                                        std::to_string(desc.channels));
}

TextureObject::TextureObject(const void* command_queue, const TextureDesc& desc) : Context(command_queue), desc_(desc) {}

// The status of the type query is kept in last_error and turned into texture_create_error on
// failure. An image passes only when the texture has depth 1 and the image is at least as wide and
// as high, so a larger image is accepted. The format check runs only with same_format and calls
// texture_channel_type, so a uint32 texture throws memory_exception there. A buffer passes when it
// holds get_length() bytes or more.
cl_mem_object_type TextureObject::check_device_source(cl_mem source, bool same_format) {
    cl_mem_object_type type = 0;
    last_error = clGetMemObjectInfo(source, CL_MEM_TYPE, sizeof(type), &type, nullptr);
    if (last_error != CL_SUCCESS) throw texture_create_error(last_error);
    if (type == CL_MEM_OBJECT_IMAGE2D) {
        std::size_t width = 0;
        std::size_t height = 0;
        cl_image_format format{};
        clGetImageInfo(source, CL_IMAGE_WIDTH, sizeof(width), &width, nullptr);
        clGetImageInfo(source, CL_IMAGE_HEIGHT, sizeof(height), &height, nullptr);
        clGetImageInfo(source, CL_IMAGE_FORMAT, sizeof(format), &format, nullptr);
        if (width < desc_.width || height < desc_.height || desc_.depth != 1)
            throw texture::memory_exception("Unable to create texture: the device image of " + std::to_string(width) +
                                            " x " + std::to_string(height) + " is smaller than the texture");
        if (same_format && (format.image_channel_order != CL_RGBA ||
                            format.image_channel_data_type != texture_channel_type(desc_.pixel_format)))
            throw texture_create_error(CL_IMAGE_FORMAT_MISMATCH);
    } else if (type == CL_MEM_OBJECT_BUFFER) {
        std::size_t size = 0;
        last_error = clGetMemObjectInfo(source, CL_MEM_SIZE, sizeof(size), &size, nullptr);
        if (last_error != CL_SUCCESS) throw texture_create_error(last_error);
        if (size < get_length())
            throw texture::memory_exception("Unable to create texture: the device buffer holds " + std::to_string(size) +
                                            " bytes, the texture needs " + std::to_string(get_length()));
    } else {
        // Any other object type, such as a 1D or 3D image, is refused with the numeric type in the
        // message.
        throw std::runtime_error("Unable to copy image from object buffer type " + std::to_string(type));
    }
    return type;
}

const void* TextureObject::get_command_queue() const { return queue(); }

// The vector is sized to get_length() / sizeof(float) floats, and get_contents receives that many
// floats' worth of bytes. For example, a 2 x 2 RGBA float32 texture of 64 bytes gets 16 floats.
Error TextureObject::get_contents_vector(std::vector<float>& buffer) {
    buffer.resize(get_length() / sizeof(float));
    return get_contents(buffer.data(), buffer.size() * sizeof(float));
}

std::uint64_t TextureObject::get_width() const { return desc_.width; }
std::uint64_t TextureObject::get_height() const { return desc_.height; }
std::uint64_t TextureObject::get_depth() const { return desc_.depth; }
std::uint64_t TextureObject::get_channels() const { return desc_.channels; }
std::uint64_t TextureObject::get_length() const { return texture_length(desc_); }
TextureDesc::PixelFormat TextureObject::get_pixel_format() const { return desc_.pixel_format; }
TextureDesc::Type TextureObject::get_type() const { return desc_.type; }
TextureDesc TextureObject::get_desc() const { return desc_; }

} // namespace korvell::opencl
