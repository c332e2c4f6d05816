/*
 * Binds the arguments of one OpenCL kernel for its owning impl::Function, and checks two rules
 * before binding a texture. The texture's storage, buffer or image, must match the function's
 * storage. An image may sit at two arguments of one run only when both arguments are read-only.
 * bound_images_ tracks the image bindings of the current run: the byte and memory setters and each
 * image binding drop the record for their index, and begin_run clears them all. accesses_ caches
 * the access qualifier of each argument index. A bound TextureObject is also told which queue used
 * it.
 */
#include "gpu/opencl/CommandEncoder.h"

#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/impl/Function.h"
#include "gpu/opencl/TextureBuffer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korvell::opencl {

CommandEncoder::CommandEncoder(kernel_handle kernel, const impl::Function& function)
    : kernel_(std::move(kernel)), function_(function) {}

const std::string& CommandEncoder::name() const { return function_.kernel_name; }

// Asks the runtime for the largest work-group size this kernel allows on the function's device. A
// failed query throws with the status.
std::size_t CommandEncoder::get_work_group_size() const {
    std::size_t size = 0;
    const cl_int status = clGetKernelWorkGroupInfo(kernel_.get(), function_.context().device, CL_KERNEL_WORK_GROUP_SIZE,
                                                   sizeof(size), &size, nullptr);
    if (status != CL_SUCCESS)
        throw std::runtime_error("Unable to get work group size of kernel " + name() + " error code: " +
                                 std::to_string(status));
    return size;
}

// The cache grows with zeros to cover `index`, and a zero entry causes one runtime query. A failed
// query stores read-write, so the alias check then treats the argument as one that writes.
cl_kernel_arg_access_qualifier CommandEncoder::access_of(std::uint32_t index) {
    // No kernel has that many arguments; binding there fails anyway.
    if (index >= 256) return CL_KERNEL_ARG_ACCESS_READ_WRITE;
    if (index >= accesses_.size()) accesses_.resize(index + 1, 0);
    cl_kernel_arg_access_qualifier& access = accesses_[index];
    if (access == 0 && clGetKernelArgInfo(kernel_.get(), index, CL_KERNEL_ARG_ACCESS_QUALIFIER, sizeof(access),
                                          &access, nullptr) != CL_SUCCESS)
        access = CL_KERNEL_ARG_ACCESS_READ_WRITE;
    return access;
}

// Drops the record of the image bound at `index`, so binding that index again in the same run does
// not clash with its own earlier binding.
void CommandEncoder::forget(std::uint32_t index) noexcept {
    std::erase_if(bound_images_, [index](const bound_image& bound) { return bound.index == index; });
}

// The old binding at this index is dropped first, so binding one image twice at one index is
// allowed. For example, image A read-only at 0 and again read-only at 2 passes, but A at 0 and
// write-only at 1 throws.
void CommandEncoder::check_image_alias(cl_mem image, std::uint32_t index) {
    forget(index);
    const cl_kernel_arg_access_qualifier access = access_of(index);
    // Reading an image through one argument while another writes it is undefined on graphics
    // cards: texels may come from a cache the writes never reach. Two reads are well defined.
    for (const bound_image& bound : bound_images_) {
        if (bound.image != image) continue;
        if (access == CL_KERNEL_ARG_ACCESS_READ_ONLY && bound.access == CL_KERNEL_ARG_ACCESS_READ_ONLY) continue;
        throw std::runtime_error("Unable to pass to kernel " + name() + " the texture at index: " +
                                 std::to_string(index) + ": the same image is bound at index " +
                                 std::to_string(bound.index) +
                                 ", and one image cannot be read and written in one kernel run");
    }
    // Recorded only after the scan passes, so a refused binding leaves no record.
    bound_images_.push_back({index, image, access});
}

void CommandEncoder::set(const void* bytes, std::size_t length, std::uint32_t index) {
    if (!kernel_) throw std::runtime_error("Unable to pass bytes to null kernel " + name());
    // Raw bytes replace whatever was at `index`, so its image record goes before the bytes are
    // bound.
    forget(index);
    if (!bytes)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the memory object at index: " + std::to_string(index));
    const cl_int status = clSetKernelArg(kernel_.get(), index, length, bytes);
    if (status != CL_SUCCESS)
        throw std::runtime_error("Unable to pass to kernel " + name() + " bytes at index: " + std::to_string(index) +
                                 ", error code: " + std::to_string(status));
}

void CommandEncoder::set(const std::shared_ptr<MemoryHolder>& buffer, std::uint32_t index) {
    if (!kernel_) throw std::runtime_error("Unable to pass memory to null kernel " + name());
    forget(index);
    const void* memory = buffer ? buffer->get_memory() : nullptr;
    const cl_mem handle = static_cast<cl_mem>(const_cast<void*>(memory));
    // A null holder, a null memory handle and a failed clSetKernelArg all throw the same message.
    if (!handle || clSetKernelArg(kernel_.get(), index, sizeof(cl_mem), &handle) != CL_SUCCESS)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the memory object at index: " + std::to_string(index));
}

void CommandEncoder::set(const std::shared_ptr<TextureHolder>& texture, std::uint32_t index) {
    if (!kernel_) throw std::runtime_error("Unable to pass texture to null kernel " + name());
    const void* memory = texture ? static_cast<const TextureHolder&>(*texture).get_memory() : nullptr;
    const cl_mem handle = static_cast<cl_mem>(const_cast<void*>(memory));
    if (!handle)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the memory object at index: " + std::to_string(index));
    // The program reads textures in one storage only; the other one's bytes would be misread.
    const bool buffer = dynamic_cast<const TextureBuffer*>(texture.get()) != nullptr;
    // A TextureBuffer must meet a function whose storage is buffer, and any other texture a
    // function whose storage is image. A mismatch throws and names both sides.
    if (buffer != (function_.storage == TextureStorage::buffer))
        throw std::runtime_error("Unable to pass to kernel " + name() + " the texture at index: " +
                                 std::to_string(index) + ": it is stored as " + (buffer ? "a buffer" : "an image") +
                                 ", the kernel reads " + (buffer ? "images" : "buffers"));
    // A buffer texture read and written by the same work item stays well defined (the in-place
    // chain steps rely on it); only images are checked.
    if (!buffer) check_image_alias(handle, index);
    // Bound only after the checks pass, so a refused texture leaves the kernel's earlier argument
    // at this index as it was.
    if (clSetKernelArg(kernel_.get(), index, sizeof(cl_mem), &handle) != CL_SUCCESS)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the texture buffer at index: " + std::to_string(index));
    // The texture pool re-uses a texture only on the queue that used it.
    if (const auto* object = dynamic_cast<const TextureObject*>(texture.get()))
        object->note_use_on(function_.context().queue());
}

} // namespace korvell::opencl
