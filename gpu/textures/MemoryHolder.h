#pragma once

#include "core/Error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvell {

/// A plain OpenCL device buffer (kernel weights, staging copies of frames, channel planes).
class MemoryHolder : public std::enable_shared_from_this<MemoryHolder> {
public:
    /// Size in bytes.
    virtual std::uint64_t get_length() const = 0;
    /// The OpenCL buffer handle.
    virtual const void* get_memory() const = 0;
    virtual void* get_memory() = 0;
    /// The address of the stored handle, or null when there is no buffer.
    virtual const void* get_pointer() const = 0;
    virtual void* get_pointer() = 0;
    /// Blocking read of the whole buffer: 603 without a buffer or when `length` is too small,
    /// 400 when the read fails.
    virtual Error get_contents(void* buffer, std::size_t length) = 0;
    virtual Error get_contents_vector(std::vector<std::uint8_t>& buffer) = 0;
    virtual ~MemoryHolder();

    /// A new buffer of `length` bytes, filled from host memory at `buffer` when it is set.
    /// `mem_flags` 8 (device only, no host data) keeps the host from mapping it.
    /// Throws std::runtime_error.
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* buffer, std::size_t length,
                                              int mem_flags);
    /// Wraps an existing OpenCL buffer object (for example a host's frame); the holder keeps a
    /// reference of its own while it lives. Throws std::runtime_error for anything but a buffer.
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* memory_object);
};

} // namespace korvell
