#pragma once

#include "gpu/runtime/Function.h"

#include <memory>
#include <string>

namespace korvell {

/// One run of a LUT conversion kernel: each texel of `target` becomes `source` looked up at the
/// colour of the same texel of `identity`, an identity LUT of the target's layout and size.
/// Kernels: "kernel_resample*" and "kernel_convert*" (gpu/kernels/clut_kernels.h).
class CLutTransformFunction : public Function {
public:
    /// Runs the kernel. `identity` and `target` must be distinct textures of one layout and size:
    /// reading and writing one image in a kernel is undefined. Throws std::invalid_argument for
    /// missing, equal or mismatched textures and std::runtime_error when the run fails.
    CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                          const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& identity,
                          const std::shared_ptr<TextureHolder>& target, bool wait_until_completed,
                          const std::string& library_path);
};

} // namespace korvell
