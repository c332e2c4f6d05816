// The built-in pictures, assembled into the module from the PNG files that tools/asset-gen
// wrote into the build folder. KORVELL_PICTURE_LISTING names its listing (assembler text as C
// string literals, .incbin per picture), a dependency of this object. The listing begins with a
// directory: the number of sets, then per set the offset of its table; a table holds the number
// of pictures and, per picture, the offsets of its bytes and of its count word. All offsets are
// 64-bit and taken from the directory's address, so the data needs no relocation.

#include "framework/assets/EmbeddedPictures.h"

#include <cstring>

#ifndef KORVELL_PICTURE_LISTING
#error "KORVELL_PICTURE_LISTING must name the generated picture listing"
#endif

__asm__(
#include KORVELL_PICTURE_LISTING
);

extern "C" const std::uint8_t korvell_picture_directory[];

namespace korvell::assets {
namespace {

std::int64_t word_at(std::int64_t offset) noexcept {
    std::int64_t value;
    std::memcpy(&value, korvell_picture_directory + offset, sizeof value);
    return value;
}

/// Offset of the set's table, or -1 when the module has no such set.
std::int64_t table_of(picture_set set) noexcept {
    const auto index = static_cast<std::int64_t>(set);
    if (index < 0 || index >= word_at(0)) return -1;
    return word_at(8 + 8 * index);
}

} // namespace

std::size_t embedded_count(picture_set set) noexcept {
    const std::int64_t table = table_of(set);
    return table < 0 ? 0 : static_cast<std::size_t>(word_at(table));
}

embedded_image embedded_picture(picture_set set, std::size_t index) noexcept {
    const std::int64_t table = table_of(set);
    if (table < 0 || index >= static_cast<std::size_t>(word_at(table))) return {};
    const std::int64_t entry = table + 8 + 16 * static_cast<std::int64_t>(index);
    std::uint32_t count;
    std::memcpy(&count, korvell_picture_directory + word_at(entry + 8), sizeof count);
    return {korvell_picture_directory + word_at(entry), count};
}

} // namespace korvell::assets
