/*
 * Gives every CLut a channel count read from its texture, 0 when it has none, and an out-of-line
 * destructor.
 */
#include "gpu/luts/CLut.h"

#include "gpu/textures/TextureHolder.h"

namespace korvell {

std::uint64_t CLut::get_channels() const {
    const auto& texture = get_texture();
    return texture ? texture->get_channels() : 0;
}

CLut::~CLut() = default;

} // namespace korvell
