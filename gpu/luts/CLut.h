#pragma once

#include "gpu/textures/TextureDesc.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvell {

class TextureHolder;

/// A colour lookup table held in a texture: its layout and its size N (entries per colour axis).
/// Entry i of every layout is the output for input i / (N - 1); gpu/kernels/clut_kernels.h
/// describes the layouts.
class CLut {
public:
    enum class Type : std::int32_t { lut_1d = 0, lut_2d = 1, lut_3d = 2, lut_hald = 3 };

    struct Options {
        std::uint64_t lut_size = 0;
        TextureDesc::PixelFormat pixel_format = TextureDesc::PixelFormat::float32;
    };

    virtual const std::shared_ptr<TextureHolder>& get_texture() const = 0;
    virtual std::shared_ptr<TextureHolder>& get_texture() = 0;
    virtual std::uint64_t get_lut_size() const = 0;
    virtual Type get_lut_type() const = 0;
    /// The texture's channel count; 0 without a texture.
    virtual std::uint64_t get_channels() const;
    virtual ~CLut();
};

} // namespace korvell
