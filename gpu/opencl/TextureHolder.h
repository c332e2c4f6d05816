#pragma once

#include "gpu/TextureHolder.h"
#include "gpu/opencl/Context.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace korvell::opencl {

/// The device had no memory for an image (CL_MEM_OBJECT_ALLOCATION_FAILURE, CL_OUT_OF_RESOURCES,
/// CL_OUT_OF_HOST_MEMORY): worth a second try once idle images are released.
class allocation_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An OpenCL image; owns the image handle.
class TextureHolder final : public korvell::TextureHolder, public Context {
public:
    /// See korvell::TextureHolder::Make. Throws std::runtime_error (allocation_error when the
    /// device is out of memory) or texture::memory_exception.
    TextureHolder(const void* command_queue, const TextureDesc& desc, const float* from_memory, bool is_device_memory);

    /// Writes new contents as Make does: host memory of get_length() bytes (a blocking write),
    /// or, with `is_device_memory`, an OpenCL buffer or 2D image copied on the device. Nothing
    /// for a null pointer. Throws as the constructor.
    void fill(const float* from_memory, bool is_device_memory);
    /// Replaces the label of the description (it takes no part in comparisons).
    void relabel(const std::string& label);
    /// Whether a kernel on another command queue than the texture's own was given the texture:
    /// such a texture may still be read there when its last owner lets go, so it must not serve
    /// another request of its own queue.
    bool used_on_other_queues() const noexcept { return used_on_other_queues_.load(std::memory_order_relaxed); }
    /// Records a use by a kernel of `command_queue`.
    void note_use_on(const void* command_queue) const noexcept {
        if (command_queue != static_cast<const void*>(queue())) used_on_other_queues_.store(true, std::memory_order_relaxed);
    }

    const void* get_command_queue() const override;
    const void* get_memory() const override;
    void* get_memory() override;
    Error get_contents(void* buffer, std::size_t length) override;
    Error get_contents_vector(std::vector<float>& buffer) override;
    Error copy_to_buffer(void* buffer) override;
    std::uint64_t get_width() const override;
    std::uint64_t get_height() const override;
    std::uint64_t get_depth() const override;
    std::uint64_t get_channels() const override;
    std::uint64_t get_length() const override;
    TextureDesc::PixelFormat get_pixel_format() const override;
    TextureDesc::Type get_type() const override;
    TextureDesc get_desc() const override;

private:
    void copy_from_device(cl_mem source);

    TextureDesc desc_;
    mem_handle image_;
    mutable std::atomic<bool> used_on_other_queues_{false};
};

} // namespace korvell::opencl
