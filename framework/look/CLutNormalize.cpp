/*
 * Runs the clut normalize kernel with a stored direction flag, bound as argument 2 beside the
 * source and destination.
 */
#include "framework/look/CLutNormalize.h"

#include <cstdint>

namespace korvell {

FilmNormalizeKernel::FilmNormalizeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination, bool direction,
                                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_clut_normalize", source, destination, wait_until_completed, library_path),
      direction_(direction) {}

// Sends false as 0 and true as 1, as a 32-bit uint.
void FilmNormalizeKernel::setup(CommandEncoder& encoder) { encoder.set(static_cast<std::uint32_t>(direction_), 2); }

} // namespace korvell
