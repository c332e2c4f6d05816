#pragma once

#include "framework/assets/PictureSets.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvell {

/// Built-in PNG pictures in a fixed order, one complete file per element. Every list is a
/// process-wide object built while the module loads, from copies of the embedded bytes, and
/// never changed afterwards: readers take elements by index from any thread. A list holds at
/// least one picture and no element is empty. Decoding is the reader's (TextureInput::load).
using ImageList = std::vector<std::vector<std::uint8_t>>;

/// Copies of the embedded pictures of `sets`, set after set.
ImageList make_image_list(std::initializer_list<assets::picture_set> sets);

} // namespace korvell
