#pragma once

#include "gpu/luts/CLut.h"

namespace korvell {

/// A Hald LUT (N^3 entries stored row after row in a picture, red fastest, then green, then
/// blue) rearranged into a float32 N x N x N texture.
class CLutHaldTo3DTransform : public CLut {
public:
    /// The source's texture must be float32 and hold get_lut_size()^3 texels; otherwise, or when
    /// it cannot be read, throws std::invalid_argument. Texture creation throws
    /// texture::memory_exception.
    CLutHaldTo3DTransform(const void* command_queue, const CLut& source);

    const std::shared_ptr<TextureHolder>& get_texture() const override;
    std::shared_ptr<TextureHolder>& get_texture() override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

private:
    std::shared_ptr<TextureHolder> texture_;
    std::uint64_t lut_size_;
};

} // namespace korvell
