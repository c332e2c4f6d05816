#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvell::asset_gen {

/// One written picture.
struct picture_record {
    /// Absolute path of the PNG file.
    std::string file;
    std::uint64_t bytes = 0;
    /// string_hash of the PNG bytes.
    std::uint64_t png_hash = 0;
    /// string_hash of the pixels.
    std::uint64_t pixel_hash = 0;
};

/// Writes `listing`: assembler text, as C string literals, that places every picture in the
/// module (16-byte aligned, followed by its little-endian 32-bit byte count at the next multiple
/// of 4) and a directory `korvell_picture_directory`: the number of sets, then per set the
/// offset of its table; a table holds the number of pictures, then per picture the offsets of
/// its bytes and of its count. Offsets are 64-bit, from the directory's address. `sets` is in
/// the order of assets::picture_set. Throws on a path the assembler cannot quote.
void write_listing(const std::filesystem::path& listing, const std::vector<std::vector<picture_record>>& sets);

/// Writes a tab-separated manifest: set, index, file, width, height, colour type, bytes, hash.
void write_manifest(const std::filesystem::path& manifest, const std::vector<std::vector<picture_record>>& sets);

} // namespace korvell::asset_gen
