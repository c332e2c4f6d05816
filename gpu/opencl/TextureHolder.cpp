#include "gpu/opencl/TextureHolder.h"

#include <stdexcept>
#include <string>

namespace korvell::opencl {

namespace {

cl_channel_type channel_type(TextureDesc::PixelFormat format) {
    using PF = TextureDesc::PixelFormat;
    switch (format) {
        case PF::float16: return CL_HALF_FLOAT;
        case PF::float32: return CL_FLOAT;
        // Kernels read every image as float4: 8- and 16-bit images are normalised so that the
        // float read is defined (value / 255, value / 65535). The bytes are the same.
        case PF::uint8: return CL_UNORM_INT8;
        case PF::uint16: return CL_UNORM_INT16;
        case PF::uint32:
            throw texture::memory_exception(
                "Unable to create texture: pixel format uint32 cannot be read by the float image reads");
    }
    throw texture::memory_exception("Unable to create texture: unknown pixel format " +
                                    std::to_string(static_cast<int>(format)));
}

cl_mem_object_type image_type(TextureDesc::Type type) {
    switch (type) {
        case TextureDesc::Type::texture_1d: return CL_MEM_OBJECT_IMAGE1D;
        case TextureDesc::Type::texture_2d: return CL_MEM_OBJECT_IMAGE2D;
        case TextureDesc::Type::texture_3d: return CL_MEM_OBJECT_IMAGE3D;
    }
    throw texture::memory_exception("Unable to create texture: unknown texture type " +
                                    std::to_string(static_cast<int>(type)));
}

[[noreturn]] void throw_create_error(cl_int status) {
    const std::string text = "Unable to create texture: " + std::to_string(status);
    if (status == CL_MEM_OBJECT_ALLOCATION_FAILURE || status == CL_OUT_OF_RESOURCES || status == CL_OUT_OF_HOST_MEMORY)
        throw allocation_error(text);
    throw std::runtime_error(text);
}

} // namespace

TextureHolder::TextureHolder(const void* command_queue, const TextureDesc& desc, const float* from_memory,
                             bool is_device_memory)
    : Context(command_queue), desc_(desc) {
    // Device images are always RGBA; another count would make get_length() lie about the bytes
    // a read writes.
    if (desc.channels != 4)
        throw texture::memory_exception("Unable to create texture: textures have 4 channels, not " +
                                        std::to_string(desc.channels));
    const cl_image_format format{CL_RGBA, channel_type(desc.pixel_format)};
    cl_image_desc image_desc{};
    image_desc.image_type = image_type(desc.type);
    image_desc.image_width = desc.width;
    image_desc.image_height = desc.height;
    image_desc.image_depth = desc.depth;

    const bool host_copy = from_memory && !is_device_memory;
    cl_mem_flags flags = static_cast<cl_mem_flags>(desc.mem_flags) & 7;
    if (host_copy) flags |= CL_MEM_COPY_HOST_PTR;
    cl_int status = CL_SUCCESS;
    image_ = mem_handle(clCreateImage(context.get(), flags, &format, &image_desc,
                                      host_copy ? const_cast<float*>(from_memory) : nullptr, &status));
    last_error = status;
    if (status != CL_SUCCESS || !image_) throw_create_error(status);

    if (from_memory && is_device_memory)
        copy_from_device(static_cast<cl_mem>(const_cast<void*>(static_cast<const void*>(from_memory))));
}

void TextureHolder::fill(const float* from_memory, bool is_device_memory) {
    if (!from_memory) return;
    if (is_device_memory) {
        copy_from_device(static_cast<cl_mem>(const_cast<void*>(static_cast<const void*>(from_memory))));
        return;
    }
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    // Blocking, as the host copy of a new image is: the caller may free its memory at once.
    last_error = clEnqueueWriteImage(queue(), image_.get(), CL_TRUE, origin, region, 0, 0, from_memory, 0, nullptr,
                                     nullptr);
    if (last_error != CL_SUCCESS) throw_create_error(last_error);
}

void TextureHolder::relabel(const std::string& label) { desc_.label = label; }

void TextureHolder::copy_from_device(cl_mem source) {
    cl_mem_object_type type = 0;
    last_error = clGetMemObjectInfo(source, CL_MEM_TYPE, sizeof(type), &type, nullptr);
    if (last_error != CL_SUCCESS) throw_create_error(last_error);

    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    if (type == CL_MEM_OBJECT_IMAGE2D) {
        std::size_t width = 0;
        std::size_t height = 0;
        clGetImageInfo(source, CL_IMAGE_WIDTH, sizeof(width), &width, nullptr);
        clGetImageInfo(source, CL_IMAGE_HEIGHT, sizeof(height), &height, nullptr);
        if (width < desc_.width || height < desc_.height || desc_.depth != 1)
            throw texture::memory_exception("Unable to create texture: the device image of " + std::to_string(width) +
                                            " x " + std::to_string(height) + " is smaller than the texture");
        last_error = clEnqueueCopyImage(queue(), source, image_.get(), origin, origin, region, 0, nullptr, nullptr);
    } else if (type == CL_MEM_OBJECT_BUFFER) {
        std::size_t size = 0;
        last_error = clGetMemObjectInfo(source, CL_MEM_SIZE, sizeof(size), &size, nullptr);
        if (last_error != CL_SUCCESS) throw_create_error(last_error);
        if (size < get_length())
            throw texture::memory_exception("Unable to create texture: the device buffer holds " + std::to_string(size) +
                                            " bytes, the texture needs " + std::to_string(get_length()));
        last_error = clEnqueueCopyBufferToImage(queue(), source, image_.get(), 0, origin, region, 0, nullptr, nullptr);
    } else {
        throw std::runtime_error("Unable to copy image from object buffer type " + std::to_string(type));
    }
    if (last_error != CL_SUCCESS) throw_create_error(last_error);
}

const void* TextureHolder::get_command_queue() const { return queue(); }
const void* TextureHolder::get_memory() const { return image_.get(); }
void* TextureHolder::get_memory() { return image_.get(); }

Error TextureHolder::get_contents(void* buffer, std::size_t length) {
    if (length < get_length()) return Error(ErrorCode::memory_error, "Texture length greater then buffer length");
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    last_error = buffer ? clEnqueueReadImage(queue(), image_.get(), CL_TRUE, origin, region, 0, 0, buffer, 0, nullptr,
                                             nullptr)
                        : CL_INVALID_VALUE;
    if (last_error != CL_SUCCESS) return Error(ErrorCode::failed, "Texture could not be read");
    return {};
}

Error TextureHolder::get_contents_vector(std::vector<float>& buffer) {
    buffer.resize(get_length() / sizeof(float));
    return get_contents(buffer.data(), buffer.size() * sizeof(float));
}

Error TextureHolder::copy_to_buffer(void* buffer) {
    if (!buffer) return Error(ErrorCode::memory_error, "Target buffer is undefined");
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    last_error = clEnqueueCopyImageToBuffer(queue(), image_.get(), static_cast<cl_mem>(buffer), origin, region, 0, 0,
                                            nullptr, nullptr);
    if (last_error != CL_SUCCESS) return Error(ErrorCode::failed, "Texture could not be copied to device");
    return {};
}

std::uint64_t TextureHolder::get_width() const { return desc_.width; }
std::uint64_t TextureHolder::get_height() const { return desc_.height; }
std::uint64_t TextureHolder::get_depth() const { return desc_.depth; }
std::uint64_t TextureHolder::get_channels() const { return desc_.channels; }
std::uint64_t TextureHolder::get_length() const {
    return desc_.width * desc_.height * desc_.depth * desc_.channels *
           TextureDesc::bytes_per_component(desc_.pixel_format);
}
TextureDesc::PixelFormat TextureHolder::get_pixel_format() const { return desc_.pixel_format; }
TextureDesc::Type TextureHolder::get_type() const { return desc_.type; }
TextureDesc TextureHolder::get_desc() const { return desc_; }

} // namespace korvell::opencl
