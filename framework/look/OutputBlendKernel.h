#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Mixes the processed frame back with the unprocessed one by `output.opacity`; the alpha is the
/// unprocessed frame's. Both frames are read at the destination's size.
/// Kernel: "kernel_korvell_output_blend" (framework/shaders/shared/OutputBlend.h).
class OutputBlendKernel : public Kernel {
public:
    /// `unprocessed`: the frame as it entered the chain; shared, not copied.
    OutputBlendKernel(const void* command_queue, const State& state,
                      const std::shared_ptr<TextureHolder>& unprocessed, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);

    void set_state(const State& state);
    /// Replaces the unprocessed frame (the post chain's blend source).
    void set_blend_source(const std::shared_ptr<TextureHolder>& unprocessed);
    const std::shared_ptr<TextureHolder>& get_blend_source() const;

    /// Binds the unprocessed frame and the opacity (arguments 2 and 3). Throws
    /// std::runtime_error without an unprocessed frame.
    void setup(CommandEncoder& encoder) override;

private:
    State state_;
    std::shared_ptr<TextureHolder> unprocessed_;
};

} // namespace korvell
