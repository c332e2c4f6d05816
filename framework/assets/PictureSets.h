#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// The built-in pictures, grouped into sets of one size and one kind. The asset generator
/// (tools/asset-gen) draws every set and embeds it once; the image lists of the gates, of film
/// damage and the legend pictures are built from these sets. Sets of identical pictures that
/// several lists use (gate shapes shared by two gates, the 16 mm perforations, the empty gates
/// of one size) exist once.
namespace korvell::assets {

enum class picture_kind : std::int32_t {
    /// RGBA: opaque black outside a film-gate window, transparent inside.
    gate_shape,
    /// RGBA: fully transparent.
    gate_empty,
    /// RGBA: perforation holes on a transparent strip; `style` 0 black holes, 1 white holes.
    perforation,
    /// RGB, grey on an exactly zero background.
    dust,
    hairs,
    scratches,
    /// RGBA 3840 x 2160: the false-colour legend's grey bar and its labelled scale.
    legend_gradient,
    legend_scale,
};

/// Gate-shape styles, in the order of a gate's shapes.
enum gate_shape_style : std::int32_t { shape_normal = 0, shape_sharp = 1, shape_rounded = 2 };
/// Perforation polarity, `style` of a perforation set.
enum perforation_polarity : std::int32_t { perforation_negative = 0, perforation_positive = 1 };

struct picture_set_info {
    /// File and seed name: picture i of the set is drawn from the seed string_hash(name) + i.
    std::string_view name;
    picture_kind kind;
    std::int32_t width;
    std::int32_t height;
    std::int32_t count;
    /// Gate shapes: the gate (catalogue index) whose window is drawn. Perforations: the gate
    /// whose hole layout is drawn. Otherwise -1.
    std::int32_t gate;
    /// Gate shapes: a gate_shape_style; perforations: a perforation_polarity; otherwise 0.
    std::int32_t style;
};

enum class picture_set : std::int32_t {
    gate_super_8mm_normal,
    gate_super_8mm_sharp,
    gate_super_8mm_rounded,
    gate_academy_normal,
    gate_academy_sharp,
    gate_academy_rounded,
    gate_super_16mm_normal,
    gate_super_16mm_sharp,
    gate_super_16mm_rounded,
    gate_ultra_16mm_normal,
    gate_ultra_16mm_sharp,
    gate_ultra_16mm_rounded,
    gate_widescreen_35mm_normal,
    gate_widescreen_35mm_sharp,
    gate_widescreen_35mm_rounded,
    gate_ultra_panavision_65mm_normal,
    gate_ultra_panavision_65mm_sharp,
    gate_ultra_panavision_65mm_rounded,
    gate_empty_4096x2254,
    gate_empty_4420x2254,
    gate_empty_4096x1654,
    gate_empty_8400x2808,
    perforations_super_8mm_negative,
    perforations_super_8mm_positive,
    perforations_16mm_negative,
    perforations_16mm_positive,
    perforations_super_35mm_negative,
    perforations_super_35mm_positive,
    perforations_widescreen_35mm_negative,
    perforations_widescreen_35mm_positive,
    perforations_ultra_panavision_65mm_negative,
    perforations_ultra_panavision_65mm_positive,
    dust_128,
    dust_16,
    dust_32,
    dust_64,
    hairs_128,
    hairs_256,
    hairs_64,
    scratches_256x1024,
    scratches_64x128,
    scratches_128x256,
    scratches_128x512,
    legend_gradient,
    legend_scale,
};

// Gate catalogue indices, in catalogue order.
inline constexpr std::int32_t gate_super_8mm = 0;
inline constexpr std::int32_t gate_standard_16mm = 1;
inline constexpr std::int32_t gate_super_16mm = 2;
inline constexpr std::int32_t gate_ultra_16mm = 3;
inline constexpr std::int32_t gate_super_35mm = 4;
inline constexpr std::int32_t gate_widescreen_35mm = 5;
inline constexpr std::int32_t gate_ultra_panavision_65mm = 6;

/// Every set, in the order of `picture_set`.
inline constexpr std::array<picture_set_info, 45> picture_sets{{
    {"gate_super_8mm_normal", picture_kind::gate_shape, 4096, 2254, 10, gate_super_8mm, shape_normal},
    {"gate_super_8mm_sharp", picture_kind::gate_shape, 4096, 2254, 10, gate_super_8mm, shape_sharp},
    {"gate_super_8mm_rounded", picture_kind::gate_shape, 4096, 2254, 10, gate_super_8mm, shape_rounded},
    // Standard 16mm and Super 35mm share window and corners.
    {"gate_academy_normal", picture_kind::gate_shape, 4096, 2254, 10, gate_super_35mm, shape_normal},
    {"gate_academy_sharp", picture_kind::gate_shape, 4096, 2254, 10, gate_super_35mm, shape_sharp},
    {"gate_academy_rounded", picture_kind::gate_shape, 4096, 2254, 10, gate_super_35mm, shape_rounded},
    {"gate_super_16mm_normal", picture_kind::gate_shape, 4420, 2254, 10, gate_super_16mm, shape_normal},
    {"gate_super_16mm_sharp", picture_kind::gate_shape, 4420, 2254, 10, gate_super_16mm, shape_sharp},
    {"gate_super_16mm_rounded", picture_kind::gate_shape, 4420, 2254, 10, gate_super_16mm, shape_rounded},
    {"gate_ultra_16mm_normal", picture_kind::gate_shape, 4096, 2254, 10, gate_ultra_16mm, shape_normal},
    {"gate_ultra_16mm_sharp", picture_kind::gate_shape, 4096, 2254, 10, gate_ultra_16mm, shape_sharp},
    {"gate_ultra_16mm_rounded", picture_kind::gate_shape, 4096, 2254, 10, gate_ultra_16mm, shape_rounded},
    {"gate_widescreen_35mm_normal", picture_kind::gate_shape, 4096, 1654, 10, gate_widescreen_35mm, shape_normal},
    {"gate_widescreen_35mm_sharp", picture_kind::gate_shape, 4096, 1654, 10, gate_widescreen_35mm, shape_sharp},
    {"gate_widescreen_35mm_rounded", picture_kind::gate_shape, 4096, 1654, 10, gate_widescreen_35mm, shape_rounded},
    {"gate_ultra_panavision_65mm_normal", picture_kind::gate_shape, 8400, 2808, 10, gate_ultra_panavision_65mm,
     shape_normal},
    {"gate_ultra_panavision_65mm_sharp", picture_kind::gate_shape, 8400, 2808, 10, gate_ultra_panavision_65mm,
     shape_sharp},
    {"gate_ultra_panavision_65mm_rounded", picture_kind::gate_shape, 8400, 2808, 10, gate_ultra_panavision_65mm,
     shape_rounded},
    {"gate_empty_4096x2254", picture_kind::gate_empty, 4096, 2254, 1, -1, 0},
    {"gate_empty_4420x2254", picture_kind::gate_empty, 4420, 2254, 1, -1, 0},
    {"gate_empty_4096x1654", picture_kind::gate_empty, 4096, 1654, 1, -1, 0},
    {"gate_empty_8400x2808", picture_kind::gate_empty, 8400, 2808, 1, -1, 0},
    {"perforations_super_8mm_negative", picture_kind::perforation, 1077, 2254, 10, gate_super_8mm,
     perforation_negative},
    {"perforations_super_8mm_positive", picture_kind::perforation, 1077, 2254, 10, gate_super_8mm,
     perforation_positive},
    // One strip for Standard, Super and Ultra 16mm.
    {"perforations_16mm_negative", picture_kind::perforation, 663, 2254, 10, gate_standard_16mm,
     perforation_negative},
    {"perforations_16mm_positive", picture_kind::perforation, 663, 2254, 10, gate_standard_16mm,
     perforation_positive},
    {"perforations_super_35mm_negative", picture_kind::perforation, 791, 2254, 10, gate_super_35mm,
     perforation_negative},
    {"perforations_super_35mm_positive", picture_kind::perforation, 791, 2254, 10, gate_super_35mm,
     perforation_positive},
    {"perforations_widescreen_35mm_negative", picture_kind::perforation, 790, 1654, 10, gate_widescreen_35mm,
     perforation_negative},
    {"perforations_widescreen_35mm_positive", picture_kind::perforation, 790, 1654, 10, gate_widescreen_35mm,
     perforation_positive},
    {"perforations_ultra_panavision_65mm_negative", picture_kind::perforation, 790, 2808, 10,
     gate_ultra_panavision_65mm, perforation_negative},
    {"perforations_ultra_panavision_65mm_positive", picture_kind::perforation, 790, 2808, 10,
     gate_ultra_panavision_65mm, perforation_positive},
    {"dust_128", picture_kind::dust, 128, 128, 200, -1, 0},
    {"dust_16", picture_kind::dust, 16, 16, 200, -1, 0},
    {"dust_32", picture_kind::dust, 32, 32, 200, -1, 0},
    {"dust_64", picture_kind::dust, 64, 64, 200, -1, 0},
    {"hairs_128", picture_kind::hairs, 128, 128, 200, -1, 0},
    {"hairs_256", picture_kind::hairs, 256, 256, 200, -1, 0},
    {"hairs_64", picture_kind::hairs, 64, 64, 200, -1, 0},
    {"scratches_256x1024", picture_kind::scratches, 256, 1024, 50, -1, 0},
    {"scratches_64x128", picture_kind::scratches, 64, 128, 50, -1, 0},
    {"scratches_128x256", picture_kind::scratches, 128, 256, 50, -1, 0},
    {"scratches_128x512", picture_kind::scratches, 128, 512, 50, -1, 0},
    {"legend_gradient", picture_kind::legend_gradient, 3840, 2160, 1, -1, 0},
    {"legend_scale", picture_kind::legend_scale, 3840, 2160, 1, -1, 0},
}};

inline constexpr std::size_t picture_set_count = picture_sets.size();
static_assert(static_cast<std::size_t>(picture_set::legend_scale) + 1 == picture_set_count,
              "one table row per picture set");

constexpr const picture_set_info& info(picture_set set) noexcept {
    return picture_sets[static_cast<std::size_t>(set)];
}

} // namespace korvell::assets
