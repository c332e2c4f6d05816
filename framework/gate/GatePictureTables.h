#pragma once

#include "framework/assets/PictureSets.h"

#include <array>

/// What each built-in film gate draws, in catalogue order: the picture sets of its six image
/// lists, the corner radii of its shapes and the sides of its perforation strips. The gate
/// presets and the asset generator both read these tables, so the pictures always match them.
namespace korvell::gate_tables {

struct gate_pictures {
    /// "Neat Normal", "Neat Sharp", "Neat Rounded", "OFF".
    std::array<assets::picture_set, 4> shapes;
    assets::picture_set negative_perforation;
    assets::picture_set positive_perforation;
    /// Scan pixels, same order as `shapes`.
    std::array<float, 4> corner_radius;
    bool left;
    bool right;
};

using assets::picture_set;

inline constexpr std::array<gate_pictures, 7> gates{{
    {{picture_set::gate_super_8mm_normal, picture_set::gate_super_8mm_sharp, picture_set::gate_super_8mm_rounded,
      picture_set::gate_empty_4096x2254},
     picture_set::perforations_super_8mm_negative,
     picture_set::perforations_super_8mm_positive,
     {100.0f, 25.0f, 300.0f, 0.0f},
     true,
     false},
    {{picture_set::gate_academy_normal, picture_set::gate_academy_sharp, picture_set::gate_academy_rounded,
      picture_set::gate_empty_4096x2254},
     picture_set::perforations_16mm_negative,
     picture_set::perforations_16mm_positive,
     {50.0f, 25.0f, 175.0f, 0.0f},
     true,
     true},
    {{picture_set::gate_super_16mm_normal, picture_set::gate_super_16mm_sharp, picture_set::gate_super_16mm_rounded,
      picture_set::gate_empty_4420x2254},
     picture_set::perforations_16mm_negative,
     picture_set::perforations_16mm_positive,
     {75.0f, 25.0f, 200.0f, 0.0f},
     true,
     false},
    {{picture_set::gate_ultra_16mm_normal, picture_set::gate_ultra_16mm_sharp, picture_set::gate_ultra_16mm_rounded,
      picture_set::gate_empty_4096x2254},
     picture_set::perforations_16mm_negative,
     picture_set::perforations_16mm_positive,
     {50.0f, 25.0f, 200.0f, 0.0f},
     false,
     true},
    {{picture_set::gate_academy_normal, picture_set::gate_academy_sharp, picture_set::gate_academy_rounded,
      picture_set::gate_empty_4096x2254},
     picture_set::perforations_super_35mm_negative,
     picture_set::perforations_super_35mm_positive,
     {50.0f, 25.0f, 175.0f, 0.0f},
     true,
     true},
    {{picture_set::gate_widescreen_35mm_normal, picture_set::gate_widescreen_35mm_sharp,
      picture_set::gate_widescreen_35mm_rounded, picture_set::gate_empty_4096x1654},
     picture_set::perforations_widescreen_35mm_negative,
     picture_set::perforations_widescreen_35mm_positive,
     {50.0f, 25.0f, 175.0f, 0.0f},
     true,
     true},
    {{picture_set::gate_ultra_panavision_65mm_normal, picture_set::gate_ultra_panavision_65mm_sharp,
      picture_set::gate_ultra_panavision_65mm_rounded, picture_set::gate_empty_8400x2808},
     picture_set::perforations_ultra_panavision_65mm_negative,
     picture_set::perforations_ultra_panavision_65mm_positive,
     {0.0f, 25.0f, 75.0f, 250.0f},
     true,
     true},
}};

} // namespace korvell::gate_tables
