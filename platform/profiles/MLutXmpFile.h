#pragma once

#include "platform/profiles/CLutXmpFile.h"

#include <optional>

namespace korvell::platform {

/// The content of a film-profile (".mlut") file: attributes and up to three LUT pictures.
struct MLutXmpFile {
    std::string path;
    std::string cache_dir;
    XmpAttributes attributes;
    std::vector<std::vector<std::uint8_t>> luts; ///< in the order the payloads were met

    /// A copy of the film attribute `name` ("nsid", "nscaption", ...), or nothing.
    std::optional<XmpValue> get_attribute(const std::string& name) const;
    /// "nscaption", or the empty string.
    std::string get_caption() const;
    /// "nsid"; else the caption when not empty; else the file name of `path` without its last
    /// extension (may be empty).
    std::string get_id() const;
    /// "nsexpandBlendingMode" as an integer, 0 when absent.
    std::int32_t get_expand_blending_mode() const;
    /// "nsexpandImpact" as a float, 1.0 when absent.
    float get_expand_impact() const;
};

} // namespace korvell::platform
