#pragma once

#include "core/State.h"
#include "framework/look/FilmGrainGenerator.h"
#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

// Kernel: "kernel_scan_grain" (framework/shaders/shared/ScanGrain.h)

/// Scan grain from the State's `grain_options`: the frame is softened (OpticalResolution, or
/// FastBlur for resolution types other than 0), then one pass computes grain for every frame
/// pixel, its timer varied by the pixel's colour, and lays it over the picture by tone. It covers
/// the whole frame (no gate mask, no region). The grain changes with every run. Alpha becomes 1.
class ScanGrainKernel : public Kernel {
public:
    /// Either texture may be empty; a chain sets both before each run.
    ScanGrainKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);

    /// Replaces the State copy and recomputes the options (the canvas stays).
    void set_state(const State& state);
    const State& get_state() const;
    /// Of these the kernel reads cluster_size, colored, color and rotation.
    const FilmGrainGenerator::Options& get_generator_options() const;
    const states::Grain::Canvas& get_canvas_size() const;

    /// Softening, then the grain pass over the destination. Does nothing without a source or a
    /// destination; the two may be the same texture. Throws texture::memory_exception and
    /// std::runtime_error.
    void process() override;

private:
    State state_;
    states::Grain::Canvas canvas_;
    FilmGrainGenerator::Options options_;
};

} // namespace korvell
