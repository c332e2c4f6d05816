#pragma once

#include "core/states/Ranges.h"

namespace korvell::states {

struct Bloom {
    struct EdgesMask {
        float edge_radius{5.0f};
        float edge_width{4.0f};
        float edge_strength{2.0f};
        MappedRange details_radius{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};

        bool operator==(const EdgesMask&) const = default;
    };
    struct Thresholds {
        float upper_value{80.0f};
        float min{0.0f};
        float max{100.0f};

        /// Luma level from which a pixel feeds the bloom: 1 at upper_value == min falling to 0.5
        /// at upper_value == max; 1 when the interval is empty.
        float upper_threshold() const noexcept;

        bool operator==(const Thresholds&) const = default;
    };
    struct InverseMask {
        float edge_radius{32.0f};

        bool operator==(const InverseMask&) const = default;
    };
    struct Emitter {
        Thresholds thresholds;
        MappedRange diffusion_amount{70.0f, 0.0f, 100.0f, 0.0f, 1.0f};
        MappedRange brightness_amplify{50.0f, 0.0f, 100.0f, 0.0f, 1.1f};
        InverseMask inverse_mask;

        /// Blur radius of the emitter stage, in pixels at `basic_size`.
        float diffusion_radius() const noexcept;

        bool operator==(const Emitter&) const = default;
    };

    bool include{true};
    bool enabled{false};
    float basic_size{1080.0f};
    MaskView mask_view;
    MappedRange lights_mask_level{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    EdgesMask edges_mask;
    Emitter bloom;
    MappedRange falloff{30.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange saturation{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange impact{60.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    /// Radius of the glow blur after the emitter stage: three times the diffusion radius.
    float glow_radius() const noexcept;

    bool operator==(const Bloom&) const = default;
};

} // namespace korvell::states
