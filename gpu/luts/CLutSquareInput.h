#pragma once

#include "gpu/luts/CLut.h"
#include "gpu/textures/TextureInput.h"

namespace korvell {

/// A 2D (square) LUT read from a picture or raw float data: a square of side L^3 holding L^2
/// entries per axis (512 x 512 holds 64). Other shapes are refused with 300 before any texture is
/// made, and the size follows every successful load.
class CLutSquareInput : public CLut, public TextureInput {
public:
    explicit CLutSquareInput(const void* command_queue);

    // The overloads this class does not override keep working through the overridden ones.
    using TextureInput::load;
    using TextureInput::load_lut;
    using TextureInput::load_raw;
    using TextureInput::load_raw_vector;

    const std::shared_ptr<TextureHolder>& get_texture() const override;
    std::shared_ptr<TextureHolder>& get_texture() override;
    /// 0 until a LUT has been loaded.
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

    Error load(const std::uint8_t* image, std::size_t length) override;
    Error load(const std::vector<std::uint8_t>& image) override;
    Error load_raw(const void* data, std::size_t width, std::size_t height, std::size_t depth) override;
    Error load_raw(const std::vector<float>& data, std::size_t width, std::size_t height) override;
    Error load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height,
                          std::size_t depth) override;

    /// N of a square LUT texture of the given width: round(cbrt(width))^2.
    static std::uint64_t lut_size_of_width(std::uint64_t width);

protected:
    Error check_layout(std::size_t width, std::size_t height, std::size_t depth) const override;

private:
    Error update_size(Error error);

    std::uint64_t lut_size_ = 0;
};

} // namespace korvell
