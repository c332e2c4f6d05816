/*
 * Builds the erode filter as a MorphKernel running "kernel_erode" with the given window size and
 * iteration count, processed lane-wise.
 */
#include "gpu/filters/ErodeKernel.h"

namespace korvell {

ErodeKernel::ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
          const std::shared_ptr<TextureHolder>& destination, std::size_t size, std::size_t iterations,
          bool wait_until_completed, const std::string& library_path)
    : MorphKernel(command_queue, "kernel_erode", source, destination, size, iterations, wait_until_completed,
                  library_path) {
    set_lane_wise(true);
}

} // namespace korvell
