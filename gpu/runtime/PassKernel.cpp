/*
 * Builds a kernel on kernel_korvell_pass and marks it lane-wise, so each work item covers several
 * texels of a row.
 */
#include "gpu/runtime/PassKernel.h"

namespace korvell {

PassKernel::PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_pass", source, destination, wait_until_completed, library_path) {
    set_lane_wise(true);
}

} // namespace korvell
