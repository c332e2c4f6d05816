/*
 * Builds two constant tables once each: film-gate reference frames and the false-colour palette.
 * Each accessor fills a function-local static vector through an immediately invoked lambda, so the
 * first call builds it, the language makes that first build thread-safe, and every later call
 * returns the same reference. make_gate turns a frame size and two opposite window corners into
 * the five-point layout.
 */
#include "core/math/ConstantTables.h"

namespace korvell::math {

namespace {

gate_reference make_gate(std::string_view id, std::string_view caption, float width, float height, float x0,
                         float y0, float x1, float y1) {
    // The window is walked from (x0, y0) through (x0, y1) and (x1, y1) to (x1, y0); Super 8mm
    // gives (4096, 2254), (780, 50), (780, 2204), (3640, 2204), (3640, 50).
    return {id, caption, {float2{width, height}, float2{x0, y0}, float2{x0, y1}, float2{x1, y1}, float2{x1, y0}}};
}

} // namespace

const std::vector<gate_reference>& gate_points() {
    static const std::vector<gate_reference> gates = [] {
        std::vector<gate_reference> list;
        // Matches the seven presets pushed below, so the vector never reallocates.
        list.reserve(7);
        list.push_back(make_gate("film_gates_super_8mm_133", "Super 8mm 1.33:1", 4096, 2254, 780, 50, 3640, 2204));
        list.push_back(
            make_gate("film_gates_standard_16mm_137", "Standard 16mm 1.37:1", 4096, 2254, 620, 50, 3490, 2204));
        list.push_back(make_gate("film_gates_super_16mm_166", "Super 16mm 1.66:1", 4420, 2254, 580, 50, 4260, 2204));
        list.push_back(make_gate("film_gates_ultra_16mm_185", "Ultra 16mm 1.85:1", 4096, 2254, 380, 200, 3740, 2050));
        list.push_back(
            make_gate("film_gates_academy_super_35mm_137", "Super 35mm 1.37:1", 4096, 2254, 620, 50, 3490, 2204));
        list.push_back(
            make_gate("film_gates_widescreen_35mm_185", "Widescreen 35mm 1.85:1", 4096, 1654, 624, 36, 3490, 1616));
        list.push_back(make_gate("film_gates_ultra_panavision_65mm_276", "Ultra Panavision 65mm 2.76:1", 8400, 2808,
                                 590, 50, 7800, 2750));
        return list;
    }();
    return gates;
}

const std::vector<float3>& false_colors_palette() {
    static const std::vector<float3> palette = [] {
        std::vector<float3> colors;
        colors.reserve(16);
        // Each triple is built through float3's initializer-list constructor.
        for (const auto& rgb : std::initializer_list<std::array<float, 3>>{
                 {0.28f, 0.16f, 0.31f}, {0.16f, 0.36f, 0.53f}, {0.22f, 0.48f, 0.61f}, {0.30f, 0.59f, 0.65f},
                 {0.42f, 0.60f, 0.63f}, {0.51f, 0.55f, 0.48f}, {0.48f, 0.70f, 0.35f}, {0.59f, 0.64f, 0.59f},
                 {0.84f, 0.53f, 0.50f}, {0.87f, 0.66f, 0.64f}, {0.85f, 0.86f, 0.78f}, {0.95f, 0.93f, 0.52f},
                 {1.00f, 0.97f, 0.33f}, {0.95f, 0.65f, 0.23f}, {0.93f, 0.27f, 0.18f}, {0.80f, 0.10f, 0.05f}}) {
            colors.push_back(float3{rgb[0], rgb[1], rgb[2]});
        }
        return colors;
    }();
    return palette;
}

} // namespace korvell::math
