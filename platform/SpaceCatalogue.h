#pragma once

#include "core/states/SpaceDescriptor.h"

#include <cstdint>
#include <string>

namespace korvell::platform {

/// The input colour spaces a stream may be in, as profile resolution looks them up; the
/// processing library's stream-input catalogue implements it.
class SpaceCatalogue {
public:
    virtual ~SpaceCatalogue() = default;
    /// The position of the first space with this identifier, or -1.
    virtual std::int32_t index_of(const std::string& id) const = 0;
    /// The space at `index`, or the catalogue's default space for -1 or an index past the end.
    virtual SpaceDescriptor descriptor_at(std::int32_t index) const = 0;
};

} // namespace korvell::platform
