#pragma once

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
    /// Shared with every Function of the same context, device and kernel name.
    opencl::kernel_handle kernel;
    std::shared_ptr<opencl::CommandEncoder> encoder;

    const opencl::Context& context() const { return command->context; }
};

} // namespace korvell::impl
