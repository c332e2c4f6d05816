#pragma once

#include "gpu/luts/CLut.h"

#include <memory>
#include <string>

namespace korvell {

/// A LUT of another layout or size that maps colours as its source does: the source looked up at
/// every entry of an identity of the target layout. Complete when constructed (the conversion is
/// waited for); the source is not kept. Hold it through a shared pointer.
class CLutTransform : public CLut {
public:
    /// `type` lut_1d, lut_2d or lut_3d; `lut_size` 0 takes the source's size. The source must
    /// hold a texture of its kind's layout (1D, 2D, 3D; a Hald LUT N^3 float32 texels). Throws
    /// std::invalid_argument for other kinds and mismatched sources, texture::memory_exception and
    /// std::runtime_error from texture creation and the kernel run.
    CLutTransform(const void* command_queue, const CLut& source, CLut::Type type, std::size_t lut_size,
                  const std::string& library_path);

    const std::shared_ptr<TextureHolder>& get_texture() const override;
    std::shared_ptr<TextureHolder>& get_texture() override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;
    /// The conversion kernel that made the table.
    const std::string& get_kernel_name() const;

    /// The conversion kernel from one layout to another; throws std::invalid_argument for a
    /// target other than lut_1d, lut_2d, lut_3d or a source kind outside CLut::Type.
    static const std::string& kernel_name(CLut::Type source, CLut::Type target);

private:
    std::shared_ptr<TextureHolder> texture_;
    std::uint64_t lut_size_;
    Type type_;
    std::string kernel_name_;
};

} // namespace korvell
