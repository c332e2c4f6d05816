#include "gpu/opencl/TextureBuffer.h"

#include "gpu/opencl/KernelEvents.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvell::opencl {

namespace {

/// The header the kernels read: the sizes of the texture's own dimensionality (unused ones 1, as
/// an image reports them) and the storage format.
std::array<std::uint32_t, 4> header_of(const TextureDesc& desc) {
    const bool two_or_more = desc.type != TextureDesc::Type::texture_1d;
    const bool three = desc.type == TextureDesc::Type::texture_3d;
    return {static_cast<std::uint32_t>(desc.width), static_cast<std::uint32_t>(two_or_more ? desc.height : 1),
            static_cast<std::uint32_t>(three ? desc.depth : 1), static_cast<std::uint32_t>(desc.pixel_format)};
}

} // namespace

TextureBuffer::TextureBuffer(const void* command_queue, const TextureDesc& desc, const float* from_memory,
                             bool is_device_memory)
    : TextureObject(command_queue, desc) {
    // The same refusals as an image of this description.
    check_texture_channels(desc);
    texture_channel_type(desc.pixel_format);
    texture_image_type(desc.type);
    // The kernels index texels with 32-bit integers.
    constexpr std::uint64_t texel_limit = 0x7FFFFFFFu;
    if (desc.width == 0 || desc.height == 0 || desc.depth == 0 || desc.width > texel_limit ||
        desc.height > texel_limit || desc.depth > texel_limit || desc.width * desc.height > texel_limit ||
        desc.width * desc.height * desc.depth > texel_limit)
        throw texture_create_error(CL_INVALID_IMAGE_SIZE);

    cl_int status = CL_SUCCESS;
    const cl_mem_flags flags = static_cast<cl_mem_flags>(desc.mem_flags) & 7;
    buffer_ = mem_handle(clCreateBuffer(context.get(), flags, header_size + get_length(), nullptr, &status));
    last_error = status;
    if (status != CL_SUCCESS || !buffer_) throw_texture_allocation_error(status);
    count_memory_object(header_size + get_length());

    // The pattern is copied when the fill is enqueued, so nothing here has to outlive the call.
    const auto header = header_of(desc);
    last_error = clEnqueueFillBuffer(queue(), buffer_.get(), header.data(), header_size, 0, header_size, 0, nullptr,
                                     nullptr);
    if (last_error != CL_SUCCESS) throw_texture_allocation_error(last_error);

    fill(from_memory, is_device_memory);
}

void TextureBuffer::fill(const float* from_memory, bool is_device_memory) {
    if (from_memory && !is_device_memory) {
        // Blocking: the caller may free its memory as soon as Make returns.
        last_error = clEnqueueWriteBuffer(queue(), buffer_.get(), CL_TRUE, header_size, get_length(), from_memory, 0,
                                          nullptr, nullptr);
        if (last_error != CL_SUCCESS) throw_texture_allocation_error(last_error);
    } else if (from_memory) {
        copy_from_device(static_cast<cl_mem>(const_cast<void*>(static_cast<const void*>(from_memory))));
    }
}

void TextureBuffer::copy_from_device(cl_mem source) {
    // An image copies into an image of its own format only; other bytes would not be texels here.
    if (check_device_source(source, true) == CL_MEM_OBJECT_IMAGE2D) {
        const std::size_t origin[3] = {0, 0, 0};
        const std::size_t region[3] = {desc_.width, desc_.height, 1};
        last_error = clEnqueueCopyImageToBuffer(queue(), source, buffer_.get(), origin, region, header_size, 0, nullptr,
                                                nullptr);
    } else {
        last_error =
            clEnqueueCopyBuffer(queue(), source, buffer_.get(), 0, header_size, get_length(), 0, nullptr, nullptr);
    }
    if (last_error != CL_SUCCESS) throw_texture_allocation_error(last_error);
}

const void* TextureBuffer::get_memory() const { return buffer_.get(); }
void* TextureBuffer::get_memory() { return buffer_.get(); }

Error TextureBuffer::get_contents(void* buffer, std::size_t length) {
    if (length < get_length()) return Error(ErrorCode::memory_error, "Texture length greater then buffer length");
    last_error = buffer ? clEnqueueReadBuffer(queue(), buffer_.get(), CL_TRUE, header_size, get_length(), buffer, 0,
                                              nullptr, nullptr)
                        : CL_INVALID_VALUE;
    if (last_error != CL_SUCCESS) return Error(ErrorCode::failed, "Texture could not be read");
    return {};
}

Error TextureBuffer::copy_to_buffer(void* buffer) {
    if (!buffer) return Error(ErrorCode::memory_error, "Target buffer is undefined");
    last_error = clEnqueueCopyBuffer(queue(), buffer_.get(), static_cast<cl_mem>(buffer), header_size, 0, get_length(),
                                     0, nullptr, nullptr);
    if (last_error != CL_SUCCESS) return Error(ErrorCode::failed, "Texture could not be copied to device");
    return {};
}

} // namespace korvell::opencl
