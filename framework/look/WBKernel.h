#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// White balance of the input: temperature and tint move a reference white along and across the
/// daylight locus, and colours are scaled in cone space by D65 over that white, then clipped to
/// [0, 1]. Reads `input.wb`. Alpha passes.
/// Kernel: "kernel_white_balance" (framework/shaders/shared/WhiteBalance.h).
class WBKernel : public Kernel {
public:
    WBKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
             const std::string& library_path);

    void set_state(const State& state);

    /// Binds temperature and tint (arguments 2 and 3), mapped from their sliders.
    void setup(CommandEncoder& encoder) override;

private:
    State state_;
};

} // namespace korvell
