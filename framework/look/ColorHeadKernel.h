#pragma once

#include "core/State.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// The print's colour head: yellow, magenta and cyan filtration (`print_options.color_head`,
/// with film breath's colour offsets already folded in) and split toning
/// (`print_options.toning`), keeping the input's lightness by `preserve_exposure`, blended
/// Normal or, with `preserve_density`, Color. Alpha passes.
/// Kernel: "kernel_color_head" (framework/shaders/shared/ColorHead.h).
class ColorHeadKernel : public Kernel {
public:
    ColorHeadKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);

    void set_state(const State& state);

    /// Makes sure `overscan_mask` holds a texture (a 1 x 1 one of the source's description when
    /// empty, which the kernel reads as no mask), then runs the kernel. Throws
    /// texture::memory_exception and std::runtime_error.
    void process() override;

    /// Binds the mask and the ten settings (arguments 2 to 12).
    void setup(CommandEncoder& encoder) override;

    /// The gate mask, 1 but under the perforation holes; written by the chain's overscan listener.
    /// Empty until then.
    std::shared_ptr<TextureHolder> overscan_mask;

private:
    State state_;
};

} // namespace korvell
