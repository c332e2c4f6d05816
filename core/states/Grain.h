#pragma once

#include "core/states/Ranges.h"

#include <cstdint>

namespace korvell::states {

struct Grain {
    struct Canvas {
        float width{5200.0f};
        float height{3100.0f};

        bool operator==(const Canvas&) const = default;
    };

    bool include{true};
    bool enabled{true};
    Canvas canvas_size;
    MappedRange scale{1.0f, 1.0f, 48.0f, 1.0f, 2.5f};
    Range amount{20.0f, 0.0f, 100.0f};
    Range shadows{50.0f, 0.0f, 100.0f};
    Range midtones{75.0f, 0.0f, 100.0f};
    Range highlights{50.0f, 0.0f, 100.0f};
    Range color{50.0f, 0.0f, 100.0f};
    /// min above max on purpose: the slider runs from fine (100) to coarse (0).
    MappedRange resolution_factor{75.0f, 100.0f, 0.0f, 0.1f, 16.0f};
    float cluster_size{1.6f};
    float rotation{1.0f};
    bool is_colored{true};
    bool is_clustered{true};
    /// 0 negative, 1 positive.
    std::int32_t resolution_type{0};
    /// 0 film grain, 1 scan grain.
    std::int32_t type{0};

    bool operator==(const Grain&) const = default;
};

} // namespace korvell::states
