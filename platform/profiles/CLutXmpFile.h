#pragma once

#include "platform/profiles/XmpValue.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvell::platform {

/// Ordered by key bytes; the key is the property's full Exiv2 key ("Xmp.Korvell....").
using XmpAttributes = std::map<std::string, XmpValue>;

/// The content of a camera-profile (".clut") file.
struct CLutXmpFile {
    std::string path;      ///< as given by the caller
    std::string cache_dir; ///< as given, may be empty
    XmpAttributes attributes;
    std::vector<std::uint8_t> lut; ///< the deciphered, still encoded LUT picture
};

} // namespace korvell::platform
