#pragma once

#include "core/states/ClutFile.h"
#include "core/states/Ranges.h"
#include "core/states/SpaceDescriptor.h"

namespace korvell::states {

/// Camera profile.
struct Camera {
    struct Exposure {
        bool enabled{true};
        float compensation{0.0f};
        float min{-3.0f};
        float max{3.0f};
        float delim{4.0f};

        bool operator==(const Exposure&) const = default;
    };

    bool include{true};
    bool enabled{true};
    CLutFile profile;
    Exposure exposure;

    bool operator==(const Camera&) const = default;
};

struct WhiteBalance {
    MappedRange temperature{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};
    MappedRange tint{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};

    bool operator==(const WhiteBalance&) const = default;
};

/// Chromatic-aberration reduction.
struct CAReduction {
    bool include{true};
    bool enabled{false};
    float basic_size{720.0f};
    MappedRange amount{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange details{50.0f, 0.0f, 100.0f, 0.0f, 6.0f};

    bool operator==(const CAReduction&) const = default;
};

struct Developer {
    bool include{true};
    bool enabled{false};
    MappedRange contrast{0.0f, -100.0f, 100.0f, -1.0f, 1.0f};
    MappedRange midtone_point{0.0f, -50.0f, 50.0f, -0.5f, 0.5f};
    MappedRange color_contrast{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    MappedRange color_boost{0.0f, -100.0f, 100.0f, -1.0f, 1.0f};

    bool operator==(const Developer&) const = default;
};

/// The input colour transform and the tools that work in camera space.
struct Input {
    bool include{true};
    bool enabled{false};
    /// Carried and exported; its meaning belongs to the render path.
    bool precision_half{true};
    /// The input colour transform is applied only when set.
    bool space_active{true};
    SpaceDescriptor space;
    /// Not serialised: the catalogue's default space, against which `space` is compared to skip
    /// an input transform that would change nothing.
    SpaceDescriptor target_space;
    Camera camera;
    WhiteBalance wb;
    CAReduction ca_reduction;
    Developer developer;

    bool operator==(const Input&) const = default;
};

} // namespace korvell::states
