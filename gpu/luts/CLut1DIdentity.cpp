/*
 * Builds a 1D identity LUT: the constructor makes a lut_size x 1 x 1 texture and at once enqueues
 * kernel_make1DLut over it, and the getters return the stored texture, size and kind.
 */
#include "gpu/luts/CLut1DIdentity.h"

#include "gpu/textures/TextureHolder.h"

namespace korvell {

CLut1DIdentity::CLut1DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, "kernel_make1DLut", wait_until_completed, library_path),
      texture_(make_texture(lut_size, 1, 1)), lut_size_(lut_size) {
    // The lambda runs in the constructor body, after texture_ has been initialised, so the texture
    // it binds already exists; the dispatch size comes from the texture's own dimensions.
    execute_sized_by_block([this](CommandEncoder& encoder) {
        encoder.set(texture_, 0);
        encoder.set(CommandEncoder::float2v{1.0f, 0.0f}, 1);
        return CommandEncoder::Size::From(texture_);
    });
}

const std::shared_ptr<TextureHolder>& CLut1DIdentity::get_texture() const { return texture_; }

std::shared_ptr<TextureHolder>& CLut1DIdentity::get_texture() { return texture_; }

std::uint64_t CLut1DIdentity::get_lut_size() const { return lut_size_; }

CLut::Type CLut1DIdentity::get_lut_type() const { return Type::lut_1d; }

} // namespace korvell
