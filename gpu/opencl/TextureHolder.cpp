/*
 * Holds a texture as an OpenCL image of RGBA texels, with the channel type and image type taken
 * from the description. Host data is copied in when the image is created; device data (an image or
 * a buffer) is copied by an enqueued command afterwards. fill, get_contents and copy_to_buffer
 * move texels in and out later through the queue from TextureObject. Every OpenCL status is kept
 * in last_error. The read and write paths are blocking; the device-to-device copies are only
 * enqueued.
 */
#include "gpu/opencl/TextureHolder.h"

#include "gpu/opencl/KernelEvents.h"

#include <stdexcept>
#include <string>

namespace korvell::opencl {

TextureHolder::TextureHolder(const void* command_queue, const TextureDesc& desc, const float* from_memory,
                             bool is_device_memory)
    : TextureObject(command_queue, desc) {
    check_texture_channels(desc);
    const cl_image_format format{CL_RGBA, texture_channel_type(desc.pixel_format)};
    cl_image_desc image_desc{};
    image_desc.image_type = texture_image_type(desc.type);
    image_desc.image_width = desc.width;
    image_desc.image_height = desc.height;
    image_desc.image_depth = desc.depth;

    const bool host_copy = from_memory && !is_device_memory;
    // Masking to the low three bits keeps only the OpenCL access flags (read-write, write-only,
    // read-only), so host-pointer flags from the description never reach clCreateImage.
    cl_mem_flags flags = static_cast<cl_mem_flags>(desc.mem_flags) & 7;
    if (host_copy) flags |= CL_MEM_COPY_HOST_PTR;
    cl_int status = CL_SUCCESS;
    image_ = mem_handle(clCreateImage(context.get(), flags, &format, &image_desc,
                                      host_copy ? const_cast<float*>(from_memory) : nullptr, &status));
    last_error = status;
    if (status != CL_SUCCESS || !image_) throw_texture_allocation_error(status);
    // The count covers the texel bytes only, since an image has no header.
    count_memory_object(get_length());

    if (from_memory && is_device_memory)
        copy_from_device(static_cast<cl_mem>(const_cast<void*>(static_cast<const void*>(from_memory))));
}

void TextureHolder::copy_from_device(cl_mem source) {
    // The image copy itself refuses an image of another format.
    const cl_mem_object_type type = check_device_source(source, false);
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    if (type == CL_MEM_OBJECT_IMAGE2D)
        last_error = clEnqueueCopyImage(queue(), source, image_.get(), origin, origin, region, 0, nullptr, nullptr);
    else
        last_error = clEnqueueCopyBufferToImage(queue(), source, image_.get(), 0, origin, region, 0, nullptr, nullptr);
    if (last_error != CL_SUCCESS) throw_texture_allocation_error(last_error);
}

void TextureHolder::fill(const float* from_memory, bool is_device_memory) {
    if (!from_memory) return;
    if (is_device_memory) {
        copy_from_device(static_cast<cl_mem>(const_cast<void*>(static_cast<const void*>(from_memory))));
        return;
    }
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    // Blocking, as the host copy of a new image: the caller may free its memory at once.
    last_error = clEnqueueWriteImage(queue(), image_.get(), CL_TRUE, origin, region, 0, 0, from_memory, 0, nullptr,
                                     nullptr);
    if (last_error != CL_SUCCESS) throw_texture_allocation_error(last_error);
}

const void* TextureHolder::get_memory() const { return image_.get(); }
void* TextureHolder::get_memory() { return image_.get(); }

Error TextureHolder::get_contents(void* buffer, std::size_t length) {
    // A short buffer is refused before the null check; a null buffer then fails as
    // CL_INVALID_VALUE and reports "could not be read".
    if (length < get_length()) return Error(ErrorCode::memory_error, "Texture length greater then buffer length");
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    last_error = buffer ? clEnqueueReadImage(queue(), image_.get(), CL_TRUE, origin, region, 0, 0, buffer, 0, nullptr,
                                             nullptr)
                        : CL_INVALID_VALUE;
    if (last_error != CL_SUCCESS) return Error(ErrorCode::failed, "Texture could not be read");
    return {};
}

Error TextureHolder::copy_to_buffer(void* buffer) {
    if (!buffer) return Error(ErrorCode::memory_error, "Target buffer is undefined");
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    // The copy is only enqueued, so the target buffer holds the texels only once the queue has run
    // it; they are written tightly packed from offset 0.
    last_error = clEnqueueCopyImageToBuffer(queue(), image_.get(), static_cast<cl_mem>(buffer), origin, region, 0, 0,
                                            nullptr, nullptr);
    if (last_error != CL_SUCCESS) return Error(ErrorCode::failed, "Texture could not be copied to device");
    return {};
}


} // namespace korvell::opencl
