#pragma once

#include "gpu/runtime/CommandEncoder.h"

#include <cstdint>
#include <memory>

namespace korvell {

namespace impl {
struct Command;
}

class TextureHolder;

/// The wait flag of kernels built without a caller's: enqueue and return. Process-wide and fixed.
inline constexpr bool default_wait_until_completed = false;

/// GPU work on one OpenCL command queue, optionally waiting until the device has finished each
/// run. Copies share their state.
class Command : public std::enable_shared_from_this<Command> {
public:
    /// Keeps its own reference to the queue (a host's or one lent by gpu_device_cache).
    /// Throws std::runtime_error when the queue's device or context cannot be read.
    Command(const void* command_queue, bool wait_until_completed);
    virtual ~Command();

    virtual void set_wait_completed(bool wait_until_completed);
    virtual bool get_wait_completed() const;
    /// The device's largest image: 3D width, height, depth for type 2, else the 2D width and
    /// height (depth 1).
    virtual CommandEncoder::Size get_max_texture_size(int type) const;

    /// The queue given at construction; kernels hand it to the sub-kernels they make.
    const void* get_command_queue() const;
    /// The OpenCL context of that queue: textures belong to it, not to the queue.
    const void* get_context() const;
    /// A new float32 RGBA read-write texture on this queue: 3D when depth is 2 or more, else 1D
    /// when height is 1, else 2D. Throws texture::memory_exception.
    std::shared_ptr<TextureHolder> make_texture(std::uint64_t width, std::uint64_t height, std::uint64_t depth) const;

protected:
    std::shared_ptr<impl::Command> command_impl_;
};

} // namespace korvell
