#pragma once

#include "core/math/Vector.h"

#include <array>
#include <cstdint>

namespace korvell {

/// The per-channel encoding applied to channel planes: `type` 0 log (2^(v slope - offset)
/// forward), 1 power (v^slope forward); `direction` 0 forward, 1 inverse, 2 none (the kernel
/// source's KRVL_TransformType and KRVL_TransformDirection).
struct ChannelsTransform {
    std::int32_t type = 0;
    math::float4 slope{0.0f, 0.0f, 0.0f, 0.0f};
    math::float4 offset{1.0f, 1.0f, 1.0f, 1.0f};
    /// Non-zero switches the transform on for that channel.
    std::array<std::int32_t, 4> enabled{};
    std::int32_t direction = 2;
    /// Whether the split (ChannelsInput) and the merge (ChannelsOutput) apply it.
    bool apply_on_input = true;
    bool apply_on_output = true;

    /// The same transform running the other way (none stays none).
    ChannelsTransform inverted() const;
};

} // namespace korvell
