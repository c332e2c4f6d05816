#pragma once

#include <memory>

namespace korvell {
class TextureHolder;
}

namespace korvell::impl {

struct Kernel {
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
    std::shared_ptr<TextureHolder> aux_texture;
};

} // namespace korvell::impl
