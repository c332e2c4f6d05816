#pragma once

#include "framework/assets/PictureSets.h"

#include <cstddef>
#include <cstdint>

namespace korvell::assets {

/// One PNG file in the module's constant data: its first byte (16-byte aligned) and its byte
/// count, which the module stores as a little-endian 32-bit word right behind the file, at the
/// next multiple of 4.
struct embedded_image {
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;
};

/// Number of pictures of a set in the module.
std::size_t embedded_count(picture_set set) noexcept;

/// Picture `index` of a set; {nullptr, 0} past the end. The false-colour legend's 1k, 4k and
/// 8k variants are all the one picture of `legend_gradient` (or `legend_scale`).
embedded_image embedded_picture(picture_set set, std::size_t index) noexcept;

} // namespace korvell::assets
