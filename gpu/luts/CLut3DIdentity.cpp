/*
 * Builds a 3D identity LUT: an N x N x N texture of the chosen pixel format, filled by
 * kernel_make3DLut, which is enqueued from the constructor. The size-only constructor delegates
 * with float32, and the getters return the stored texture, size and kind.
 */
#include "gpu/luts/CLut3DIdentity.h"

#include "gpu/textures/TextureHolder.h"

namespace korvell {

namespace {

// Every side is lut_size, so the texel count grows as its cube: 33 gives 35937 texels and 64 gives
// 262144.
std::shared_ptr<TextureHolder> make_cube(const void* queue, std::uint64_t size, TextureDesc::PixelFormat format) {
    TextureDesc desc;
    desc.width = size;
    desc.height = size;
    desc.depth = size;
    desc.pixel_format = format;
    desc.type = TextureDesc::Type::texture_3d;
    return TextureHolder::Make(queue, desc);
}

} // namespace

CLut3DIdentity::CLut3DIdentity(const void* command_queue, CLut::Options options, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, "kernel_make3DLut", wait_until_completed, library_path),
      texture_(make_cube(command_queue, options.lut_size, options.pixel_format)), lut_size_(options.lut_size) {
    execute_sized_by_block([this](CommandEncoder& encoder) {
        encoder.set(texture_, 0);
        encoder.set(CommandEncoder::float2v{1.0f, 0.0f}, 1);
        return CommandEncoder::Size::From(texture_);
    });
}

// Delegates with a float32 pixel format.
CLut3DIdentity::CLut3DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : CLut3DIdentity(command_queue, CLut::Options{lut_size, TextureDesc::PixelFormat::float32}, wait_until_completed,
                     library_path) {}

const std::shared_ptr<TextureHolder>& CLut3DIdentity::get_texture() const { return texture_; }

std::shared_ptr<TextureHolder>& CLut3DIdentity::get_texture() { return texture_; }

std::uint64_t CLut3DIdentity::get_lut_size() const { return lut_size_; }

CLut::Type CLut3DIdentity::get_lut_type() const { return Type::lut_3d; }

} // namespace korvell
