#pragma once

#include "gpu/filters/MorphKernel.h"

namespace korvell {

/// Replaces each texel's Lab a* and b* by their mean over the window, keeping L* and alpha.
/// Kernel: "kernel_saturation_average" (framework/shaders/shared/CAReduction.h).
class SaturationAverage : public MorphKernel {
public:
    SaturationAverage(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
          const std::shared_ptr<TextureHolder>& destination, std::size_t size, std::size_t iterations,
          bool wait_until_completed, const std::string& library_path);
};

} // namespace korvell
