#pragma once

#include "core/Error.h"
#include "core/Expected.h"
#include "platform/profiles/CLutXmpFile.h"
#include "platform/profiles/MLutXmpFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::platform {

/// Property keys of the profile files (Exiv2 key syntax).
inline constexpr std::string_view clut_attribute_prefix = "Xmp.Korvell.clutAttributes.undo[1]/rdf:";
inline constexpr std::string_view mlut_attribute_prefix = "Xmp.Korvell.mlutAttributes.undo[1]/rdf:";
inline constexpr std::string_view lut_payload_prefix = "Xmp.Korvell.mlutClutList.undo[1]/rdf:clutList[";

/// The key of LUT payload `n` (1-based): "...clutList[n]".
std::string lut_payload_key(int n);

/// Profile files and cache files larger than this are refused rather than read whole.
inline constexpr std::size_t max_profile_file_size = 64u << 20;

/// Reads a camera-profile file. With a key, the payload is deciphered into `lut`; a file without
/// a usable payload is then error 604. With a key and an existing, writable `cache_dir`, a valid
/// cache of the same file (same size and modification time) is used instead of parsing, and a
/// parse refreshes the cache. Errors: 602 file missing or unreadable, 604 not parsable.
expected<CLutXmpFile, Error> read_clut_file(const std::string& path, const std::vector<std::uint8_t>& key,
                                            const std::string& cache_dir, bool ignore_cache);

/// Reads a film-profile file with its up to three LUT payloads; as `read_clut_file`. Without a
/// key only the attributes are read (payloads stay attributes) and no cache is used.
expected<MLutXmpFile, Error> read_mlut_file(const std::string& path, const std::vector<std::uint8_t>& key = {},
                                            const std::string& cache_dir = {}, bool ignore_cache = false);

/// The cache base name of a profile file: cache_dir + "/" + ("clut_" | "mlut_") + decimal hash
/// of the path string exactly as given; ".meta" and the LUT files add their extensions.
std::string profile_cache_base(const std::string& cache_dir, const std::string& path, bool film);

} // namespace korvell::platform
