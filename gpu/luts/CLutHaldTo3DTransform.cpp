/*
 * Copies a Hald LUT's texels to the host and uploads them unchanged as an N x N x N 3D texture. No
 * kernel runs, because the Hald order of red fastest, then green, then blue is already a cube's
 * texel order. N is taken from the source, and the source's texture is read once and not kept.
 */
#include "gpu/luts/CLutHaldTo3DTransform.h"

#include "gpu/textures/TextureHolder.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace korvell {

CLutHaldTo3DTransform::CLutHaldTo3DTransform(const void* command_queue, const CLut& source)
    : lut_size_(source.get_lut_size()) {
    const auto& hald = source.get_texture();
    if (!hald) throw std::invalid_argument("CLutHaldTo3DTransform: the source LUT has no texture");
    const std::uint64_t n = lut_size_;
    // Counts across all three dimensions, so a 512 x 512 x 1 picture holds 262144 texels and
    // matches N 64.
    const std::uint64_t texels = hald->get_width() * hald->get_height() * hald->get_depth();
    // The texels are reinterpreted as a cube: anything but N^3 float texels would be read past
    // the end or leave the cube partly undefined.
    if (n == 0 || n > 4096 || texels != n * n * n || hald->get_pixel_format() != TextureDesc::PixelFormat::float32)
        throw std::invalid_argument("CLutHaldTo3DTransform: a Hald LUT of size " + std::to_string(n) +
                                    " needs " + std::to_string(n * n * n) + " float32 texels, the texture holds " +
                                    std::to_string(texels));
    std::vector<float> contents;
    // Four floats per texel are expected, and a read that succeeds with any other count is refused
    // as well.
    if (const Error error = hald->get_contents_vector(contents); error || contents.size() != texels * 4)
        throw std::invalid_argument("CLutHaldTo3DTransform: the Hald LUT could not be read: " + error.message());

    // Only the dimensions and the kind are set, so the pixel format keeps TextureDesc's default.
    TextureDesc desc;
    desc.width = n;
    desc.height = n;
    desc.depth = n;
    desc.type = TextureDesc::Type::texture_3d;
    texture_ = TextureHolder::Make(command_queue, desc, contents.data(), false);
}

const std::shared_ptr<TextureHolder>& CLutHaldTo3DTransform::get_texture() const { return texture_; }

std::shared_ptr<TextureHolder>& CLutHaldTo3DTransform::get_texture() { return texture_; }

std::uint64_t CLutHaldTo3DTransform::get_lut_size() const { return lut_size_; }

CLut::Type CLutHaldTo3DTransform::get_lut_type() const { return Type::lut_3d; }

} // namespace korvell
