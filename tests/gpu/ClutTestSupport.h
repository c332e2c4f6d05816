#pragma once

// LUT fixtures of the colour LUT tests: a CLut over any texture, and LUT data of a known linear
// colour function, which trilinear and bilinear reads reproduce exactly between entries.

#include "gpu/luts/CLut.h"
#include "gpu/textures/TextureHolder.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace korvell::test {

/// A CLut that reports whatever it is given.
class TextureLut : public CLut {
public:
    TextureLut(std::shared_ptr<TextureHolder> texture, std::uint64_t size, Type type)
        : texture_(std::move(texture)), size_(size), type_(type) {}
    const std::shared_ptr<TextureHolder>& get_texture() const override { return texture_; }
    std::shared_ptr<TextureHolder>& get_texture() override { return texture_; }
    std::uint64_t get_lut_size() const override { return size_; }
    Type get_lut_type() const override { return type_; }

private:
    std::shared_ptr<TextureHolder> texture_;
    std::uint64_t size_;
    Type type_;
};

/// A colour function that mixes channels but is linear in each, so interpolation is exact.
inline std::array<float, 3> linear_look(float r, float g, float b) {
    return {0.5f * r + 0.5f * g, 0.25f + 0.5f * b, 1.0f - r};
}

inline float entry(std::size_t i, std::size_t n) { return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f; }

/// N^3 RGBA texels of the look, red fastest, then green, then blue (the cube and Hald order).
inline std::vector<float> cube_data(std::size_t n) {
    std::vector<float> data;
    data.reserve(n * n * n * 4);
    for (std::size_t b = 0; b < n; ++b)
        for (std::size_t g = 0; g < n; ++g)
            for (std::size_t r = 0; r < n; ++r) {
                const auto c = linear_look(entry(r, n), entry(g, n), entry(b, n));
                data.insert(data.end(), {c[0], c[1], c[2], 1.0f});
            }
    return data;
}

/// The colour held by texel (x, y) of a square LUT with level L (side L^3, N = L^2).
inline std::array<float, 3> square_input(std::size_t x, std::size_t y, std::size_t level) {
    const std::size_t n = level * level;
    const std::size_t blue = x / n + level * (y / n);
    return {entry(x % n, n), entry(y % n, n), entry(blue, n)};
}

/// The square layout of the look: RGBA floats of side L^3.
inline std::vector<float> square_data(std::size_t level) {
    const std::size_t side = level * level * level;
    std::vector<float> data;
    data.reserve(side * side * 4);
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x) {
            const auto in = square_input(x, y, level);
            const auto c = linear_look(in[0], in[1], in[2]);
            data.insert(data.end(), {c[0], c[1], c[2], 1.0f});
        }
    return data;
}

} // namespace korvell::test
