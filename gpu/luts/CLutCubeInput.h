#pragma once

#include "gpu/luts/CLut.h"
#include "gpu/textures/TextureInput.h"

namespace korvell {

/// A 3D LUT from raw float data: lut_size^3 RGBA texels, red fastest, then green, then blue.
/// Every load must give an N x N x N volume (a picture cannot), and the texture is 3D also for a
/// one-entry LUT; the size follows every successful load.
class CLutCubeInput : public CLut, public TextureInput {
public:
    explicit CLutCubeInput(const void* command_queue);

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

    /// `data` must hold lut_size^3 x 4 floats; prefer the vector form, which checks it (603).
    Error load_lut(const float* data, std::size_t lut_size) override;
    Error load_lut(const std::vector<float>& data, std::size_t lut_size) override;
    Error load_raw(const void* data, std::size_t width, std::size_t height, std::size_t depth) override;
    Error load_raw(const std::vector<float>& data, std::size_t width, std::size_t height) override;
    Error load_raw_vector(const std::vector<float>& data, std::size_t width, std::size_t height,
                          std::size_t depth) override;

protected:
    Error check_layout(std::size_t width, std::size_t height, std::size_t depth) const override;
    bool is_volume() const override;

private:
    Error update_size(Error error);

    std::uint64_t lut_size_ = 0;
};

} // namespace korvell
