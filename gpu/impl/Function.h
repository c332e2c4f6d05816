#pragma once

#include "gpu/textures/TextureStorage.h"
#include "gpu/impl/Command.h"
#include "gpu/opencl/Handle.h"

#include <memory>
#include <string>

namespace korvell::opencl {
class CommandEncoder;
}

namespace korvell::impl {

struct Function {
    /// Shared with the Command part of the same front object.
    std::shared_ptr<Command> command;
    std::string kernel_name;
    std::string library_path;
    /// How the program of this function was built, fixed at construction: the textures bound to
    /// it must be stored the same way.
    TextureStorage storage = TextureStorage::image;
    /// CPU devices run rows of work items rather than square tiles.
    bool cpu_device = false;
    /// Texels of a row per work item: the storage's lanes for a lane-wise kernel, else 1.
    unsigned lanes = 1;
    /// Shared with every Function of the same context, device and kernel name.
    opencl::kernel_handle kernel;
    std::shared_ptr<opencl::CommandEncoder> encoder;

    const opencl::Context& context() const { return command->context; }
};

} // namespace korvell::impl
