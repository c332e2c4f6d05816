/*
 * Default settings of the expand tool: black and white cut points, a colour mode with its impact,
 * and low and high clipping amounts.
 */
#pragma once

#include "core/states/Ranges.h"

#include <cstdint>

namespace korvell::states {

struct Expand {
    struct Value {
        /// Expanding colour mode: 0 "Normal", 1 "Luma".
        std::int32_t mode{0};
        float impact{1.0f};

        bool operator==(const Value&) const = default;
    };
    struct Clipping {
        float low{0.001f};
        float high{0.001f};

        bool operator==(const Clipping&) const = default;
    };

    bool include{true};
    bool enabled{true};
    bool auto_enabled{false};
    Cut blacks{0.0f, -20.0f, 30.0f};
    Cut whites{100.0f, 30.0f, 120.0f};
    Value value;
    Clipping clipping;

    // Defaulted, so two states are equal only when every member, nested structs and floats
    // included, matches exactly.
    bool operator==(const Expand&) const = default;
};

} // namespace korvell::states
