#pragma once

#include "gpu/textures/TextureDesc.h"

#include <memory>

namespace korvell {

class TextureHolder;

/// The border pieces of one gate picture fitted to a frame, as the gate cache keeps them: the
/// outer quarters of the width at full height, and the top and bottom quarters of the height over
/// the middle half of the width. The window's centre is not kept.
struct OverscanSplit {
    /// The fitted gate picture the pieces were cut from.
    TextureDesc desc;
    std::shared_ptr<TextureHolder> left;
    std::shared_ptr<TextureHolder> right;
    std::shared_ptr<TextureHolder> top;
    std::shared_ptr<TextureHolder> bottom;
};

/// One perforation strip fitted to the height of a gate's side piece and softened.
struct PerfSplit {
    std::shared_ptr<TextureHolder> texture;
};

} // namespace korvell
