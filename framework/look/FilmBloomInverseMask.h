#pragma once

#include "gpu/runtime/Kernel.h"

#include <memory>

namespace korvell {

/// The wide inverse mask of the bloom emitter: one minus the source's colour, blurred with a
/// large radius, so areas that are bright over a wide region weaken their own glow.
// Kernel: "kernel_glowReveresedEdges" (framework/shaders/shared/FilmBloom145.h)
class FilmBloomInverseMask : public Kernel {
public:
    /// `radius` of the blur in pixels. Runs with the default wait flag and the embedded kernels.
    FilmBloomInverseMask(const void* command_queue, float radius, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination);
    ~FilmBloomInverseMask() override;

    /// Throws std::runtime_error without both textures.
    void process() override;
    void setup(CommandEncoder& encoder) override;

private:
    float radius_;
};

} // namespace korvell
