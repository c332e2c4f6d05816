#pragma once

#include "gpu/runtime/Kernel.h"

#include <memory>
#include <string>

namespace korvell {

/// Places a picture in a frame: scales, turns and shifts the source about its centre into the
/// destination. Pixels the picture does not cover are opaque black.
// Kernel: "kernel_transformation" (framework/shaders/shared/Transformation.h)
class TransformKernel : public Kernel {
public:
    struct Options {
        /// Added to the sampling position in fractions of the width and height: the picture
        /// moves by (-x, -y).
        float x = 0.0f;
        float y = 0.0f;
        /// Radians.
        float angle = 0.0f;
        /// 1 keeps the size; 0 or less stands for a vanishingly small picture.
        float scale_x = 1.0f;
        float scale_y = 1.0f;
    };

    TransformKernel(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);

    /// Does nothing without a destination. Source and destination may be the same texture.
    /// Throws std::runtime_error without a source, texture::memory_exception when the working
    /// copy cannot be made.
    void process() override;

private:
    Options options_;
};

} // namespace korvell
