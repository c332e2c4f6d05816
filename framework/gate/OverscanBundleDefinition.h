#pragma once

#include "core/math/Vector.h"
#include "core/states/PatchState.h"
#include "framework/assets/ImageList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvell {

/// One gate shape or one perforation strip of a film gate.
struct OverscanPatchDefinition {
    /// `name` is the label shown to the user, `id` the key the shape is found by; the gate cache
    /// also reads `extent` (the reference width its defocus is scaled by).
    states::PatchState state;
    /// The variants of this shape or strip; shared, not owned, never null in the built-in data.
    const ImageList* images = nullptr;
    /// Perforation strip drawn at the left / right edge of the frame.
    bool left = false;
    bool right = false;
    /// Corner rounding of the window in the pictures, in scan pixels; informational only.
    float corner_radius = 0.0f;
};

/// One built-in film gate: the frame window in a reference scan, its four shapes and its
/// perforation strips. A plain value; copies share the image lists.
struct OverscanBundleDefinition {
    /// Key of the gate; the repository stores it under string_hash(id).
    std::string id;
    /// Label of the gate choice.
    std::string name;
    /// Tags matched by the repository's filtered id listing.
    std::vector<std::int32_t> modes;
    /// As the label names it; informational only.
    float aspect_ratio = 0.0f;
    /// [0] the scan size (width, height) in pixels; [1] to [4] the window corners in scan
    /// pixels, y down: (left, top), (left, bottom), (right, bottom), (right, top).
    std::array<math::float2, 5> points;
    /// "Neat Normal", "Neat Sharp", "Neat Rounded", "OFF", in this order.
    std::vector<OverscanPatchDefinition> shapes;
    /// Drawn with perforation mode 0 ("Negative"). Its `left` and `right` decide the sides
    /// strips are drawn on, in every perforation mode.
    OverscanPatchDefinition negative_perforation;
    /// Drawn with perforation mode 1 ("Positive"); mode 2 ("OFF") picks it too, at opacity 0.
    OverscanPatchDefinition positive_perforation;
    /// Added to the overscan exposure of the perforation layer.
    float exposure_offset = 0.0f;
};

} // namespace korvell
