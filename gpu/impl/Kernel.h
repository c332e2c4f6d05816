/*
 * Groups the textures a kernel binds, namely source, destination and an auxiliary one, with a
 * shared eight-float region.
 */
#pragma once

#include <array>
#include <memory>

namespace korvell {
class TextureHolder;
}

namespace korvell::impl {

struct Kernel {
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
    std::shared_ptr<TextureHolder> aux_texture;
    std::shared_ptr<const std::array<float, 8>> region;
};

} // namespace korvell::impl
