#pragma once

#include "core/Error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvell {

class TextureHolder;

/// Turns encoded pictures or raw texel data into a GPU texture. Every loading operation returns
/// an Error and replaces the texture only on success, so a failed load keeps the previous one.
///
/// Raw data is in the texture's own layout: width x height x depth texels of four components in
/// the input's pixel format, rows and slices packed without gaps.
class TextureIO {
public:
    virtual const std::shared_ptr<TextureHolder>& get_texture() const = 0;
    virtual std::shared_ptr<TextureHolder>& get_texture() = 0;
    /// An encoded picture (PNG and the other formats OpenCV reads) held in memory.
    virtual Error load(const std::uint8_t* image, std::size_t length) = 0;
    virtual Error load(const std::vector<std::uint8_t>& image) = 0;
    /// Decodes and converts as load() does, but returns the RGBA pixels in the input's pixel
    /// format (width x height x 4 components) instead of making a texture.
    virtual Error decode(const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& pixels, std::size_t& width,
                         std::size_t& height, std::size_t& channels) = 0;
    /// A cube LUT of lut_size^3 RGBA float texels, red fastest; only cube LUT inputs take it.
    virtual Error load_lut(const float* data, std::size_t lut_size) = 0;
    /// `data` must hold the whole texture; nothing here can check that, prefer the vector forms.
    virtual Error load_raw(const void* data, std::size_t width, std::size_t height) = 0;
    virtual Error load_raw(const void* data, std::size_t width, std::size_t height, std::size_t depth) = 0;
    virtual Error load_lut(const std::vector<float>& data, std::size_t lut_size) = 0;
    /// The vector forms refuse data shorter than the texture (603).
    virtual Error load_raw(const std::vector<float>& data, std::size_t width, std::size_t height) = 0;
    virtual Error load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height) = 0;
    virtual Error load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height,
                                  std::size_t depth) = 0;
    virtual ~TextureIO();
};

} // namespace korvell
