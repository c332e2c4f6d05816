/*
 * Command forwards to a shared impl::Command that holds the queue, its context and the wait flag,
 * so copies of a Command see one flag. The device queries go through that context.
 */
#include "gpu/runtime/Command.h"

#include "gpu/textures/TextureHolder.h"
#include "gpu/impl/Command.h"

#include <stdexcept>

namespace korvell {

Command::Command(const void* command_queue, bool wait_until_completed)
    : command_impl_(std::make_shared<impl::Command>(command_queue, wait_until_completed)) {}

Command::~Command() = default;

void Command::set_wait_completed(bool wait_until_completed) { command_impl_->wait_until_completed = wait_until_completed; }

bool Command::get_wait_completed() const { return command_impl_->wait_until_completed; }

CommandEncoder::Size Command::get_max_texture_size(int type) const {
    const cl_device_id device = command_impl_->context.device;
    // Each limit is read as a size_t and widened to 64 bits. A failed query throws, so a partial
    // size is never returned.
    const auto query = [device](cl_device_info what) {
        std::size_t value = 0;
        if (clGetDeviceInfo(device, what, sizeof(value), &value, nullptr) != CL_SUCCESS)
            throw std::runtime_error("Unable to get OpenCL context");
        return static_cast<std::uint64_t>(value);
    };
    // Any type other than 2 gets the 2D limits.
    if (type == 2)
        return {query(CL_DEVICE_IMAGE3D_MAX_WIDTH), query(CL_DEVICE_IMAGE3D_MAX_HEIGHT),
                query(CL_DEVICE_IMAGE3D_MAX_DEPTH)};
    return {query(CL_DEVICE_IMAGE2D_MAX_WIDTH), query(CL_DEVICE_IMAGE2D_MAX_HEIGHT), 1};
}

const void* Command::get_command_queue() const { return command_impl_->context.queue(); }

const void* Command::get_context() const { return command_impl_->context.context.get(); }

std::shared_ptr<TextureHolder> Command::make_texture(std::uint64_t width, std::uint64_t height,
                                                     std::uint64_t depth) const {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    // Depth is tested first: 64 x 1 x 4 is 3D, 64 x 1 x 1 is 1D and 64 x 64 x 1 is 2D. Height 0
    // with depth 1 is also 2D.
    desc.type = depth >= 2    ? TextureDesc::Type::texture_3d
                : height == 1 ? TextureDesc::Type::texture_1d
                              : TextureDesc::Type::texture_2d;
    // Null memory with is_device_memory false creates the texture without initial contents.
    return TextureHolder::Make(get_command_queue(), desc, nullptr, false);
}

} // namespace korvell
