/*
 * Builds a square 2D identity LUT whose texture is L^3 on a side, with L taken from the requested
 * size. Both constructors end in the one that takes Options, which makes the texture and enqueues
 * kernel_make2DLut with the texture, a float pair and L. The getters return the stored state, and
 * get_lut_size returns the size as given, not L^2.
 */
#include "gpu/luts/CLut2DIdentity.h"

#include "gpu/textures/TextureHolder.h"

#include <cmath>

namespace korvell {

namespace {

// Truncates the float square root: 64 gives 8 and 63 gives 7, so a size that is not a square falls
// to the square below it, and 0 gives 0.
std::uint32_t level_of(std::uint64_t lut_size) {
    return static_cast<std::uint32_t>(std::sqrt(static_cast<float>(lut_size)));
}

std::shared_ptr<TextureHolder> make_square(const void* queue, std::uint32_t level, TextureDesc::PixelFormat format) {
    TextureDesc desc;
    // L cubed: L 8 gives a 512 x 512 texture holding 64 entries per axis, and L 0 gives a 0 x 0
    // texture.
    const std::uint64_t side = static_cast<std::uint64_t>(level) * level * level;
    desc.width = side;
    desc.height = side;
    desc.pixel_format = format;
    desc.type = TextureDesc::Type::texture_2d;
    return TextureHolder::Make(queue, desc);
}

} // namespace

CLut2DIdentity::CLut2DIdentity(const void* command_queue, CLut::Options options, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, "kernel_make2DLut", wait_until_completed, library_path),
      texture_(make_square(command_queue, level_of(options.lut_size), options.pixel_format)),
      level_(level_of(options.lut_size)), lut_size_(options.lut_size) {
    execute_sized_by_block([this](CommandEncoder& encoder) {
        encoder.set(texture_, 0);
        encoder.set(CommandEncoder::float2v{1.0f, 0.0f}, 1);
        // Unlike the 1D and 3D identities, slot 2 carries L, the tile count along each side of the
        // square.
        encoder.set(level_, 2);
        return CommandEncoder::Size::From(texture_);
    });
}

// Delegates with a float32 pixel format.
CLut2DIdentity::CLut2DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : CLut2DIdentity(command_queue, CLut::Options{lut_size, TextureDesc::PixelFormat::float32}, wait_until_completed,
                     library_path) {}

const std::shared_ptr<TextureHolder>& CLut2DIdentity::get_texture() const { return texture_; }

std::shared_ptr<TextureHolder>& CLut2DIdentity::get_texture() { return texture_; }

std::uint64_t CLut2DIdentity::get_lut_size() const { return lut_size_; }

CLut::Type CLut2DIdentity::get_lut_type() const { return Type::lut_2d; }

std::uint32_t CLut2DIdentity::get_level() const { return level_; }

} // namespace korvell
