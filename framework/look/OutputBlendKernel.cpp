/*
 * Binds the extra inputs of the output blend kernel. The constructor fixes the kernel name and
 * keeps the State and the unprocessed frame. At encoding, setup binds that frame and the mapped
 * output opacity, so set_state and set_blend_source take effect at the next run.
 */
#include "framework/look/OutputBlendKernel.h"

#include "core/states/Ranges.h"

#include <stdexcept>

namespace korvell {

OutputBlendKernel::OutputBlendKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& unprocessed,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_output_blend", source, destination, wait_until_completed, library_path),
      state_(state), unprocessed_(unprocessed) {}

void OutputBlendKernel::set_state(const State& state) { state_ = state; }

void OutputBlendKernel::set_blend_source(const std::shared_ptr<TextureHolder>& unprocessed) {
    unprocessed_ = unprocessed;
}

const std::shared_ptr<TextureHolder>& OutputBlendKernel::get_blend_source() const { return unprocessed_; }

void OutputBlendKernel::setup(CommandEncoder& encoder) {
    // The check runs at encoding, so a kernel built without an unprocessed frame fails only when
    // it runs.
    if (!unprocessed_) throw std::runtime_error("OutputBlendKernel: no unprocessed frame for kernel " + get_name());
    encoder.set(unprocessed_, 2);
    encoder.set(interpolate_range(state_.output.opacity), 3);
}

} // namespace korvell
