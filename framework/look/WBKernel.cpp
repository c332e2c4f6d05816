/*
 * Holds a State copy, replaced by set_state, and reads only input.wb from it at each setup;
 * nothing else in the State reaches the kernel.
 */
#include "framework/look/WBKernel.h"

#include "core/states/Ranges.h"

namespace korvell {

WBKernel::WBKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path)
    : Kernel(command_queue, "kernel_white_balance", source, destination, wait_until_completed, library_path),
      state_(state) {}

void WBKernel::set_state(const State& state) { state_ = state; }

void WBKernel::setup(CommandEncoder& encoder) {
    encoder.set(interpolate_range(state_.input.wb.temperature), 2);
    encoder.set(interpolate_range(state_.input.wb.tint), 3);
}

} // namespace korvell
