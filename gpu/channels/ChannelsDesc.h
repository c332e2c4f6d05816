#pragma once

#include <array>
#include <cstddef>

namespace korvell {

/// The size of an image split into channel planes and each plane's size factor. The plane of
/// channel i is floor(width x horizontal) by floor(height x vertical) floats, row after row.
struct ChannelsDesc {
    struct Scale {
        float horizontal = 1.0f;
        float vertical = 1.0f;
        bool operator==(const Scale&) const = default;
    };

    std::size_t width = 0;
    std::size_t height = 0;
    std::array<Scale, 4> scale{};

    std::size_t plane_width(std::size_t channel) const;
    std::size_t plane_height(std::size_t channel) const;
};

} // namespace korvell
