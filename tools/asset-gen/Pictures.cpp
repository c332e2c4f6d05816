/*
 * Picks the drawing routine for a picture from its set's kind. It also works out the geometry the
 * perforation check relies on: each gate's frame window in scan pixels, and the widest strip that
 * stays outside the window of every gate using a set.
 */
#include "tools/asset-gen/Pictures.h"

#include "core/StringHash.h"
#include "core/math/ConstantTables.h"
#include "framework/gate/GatePictureTables.h"

#include <algorithm>
#include <stdexcept>

namespace korvell::asset_gen {

cv::Mat draw_picture(const assets::picture_set_info& set, int index) {
    // The seed depends only on the set name and index, and the sum wraps in 64 bits, so a picture
    // comes out the same whatever order pictures are drawn in.
    Random random(string_hash(set.name) + static_cast<std::uint64_t>(index));
    switch (set.kind) {
    case assets::picture_kind::gate_shape: return draw_gate_shape(set, random);
    case assets::picture_kind::gate_empty: return draw_gate_empty(set);
    case assets::picture_kind::perforation: return draw_perforations(set, random);
    case assets::picture_kind::dust: return draw_dust(set, random);
    case assets::picture_kind::hairs: return draw_hair(set, random);
    case assets::picture_kind::scratches: return draw_scratch(set, random);
    case assets::picture_kind::legend_gradient: return draw_legend_gradient();
    case assets::picture_kind::legend_scale: return draw_legend_scale();
    }
    // Reached only for a kind value outside the listed enumerators.
    throw std::logic_error("unknown picture kind");
}

window_rect gate_window(int gate) {
    const auto& points = math::gate_points().at(static_cast<std::size_t>(gate)).points;
    // Point 1 gives left and top, point 3 right and bottom, and point 0 the scan width and height,
    // in window_rect field order.
    return {points[1][0], points[1][1], points[3][0], points[3][1], points[0][0], points[0][1]};
}

float perforation_margin(const assets::picture_set_info& set) {
    // Starts at the set's width, which is returned unchanged when no gate uses the set.
    float margin = static_cast<float>(set.width);
    for (std::size_t g = 0; g < gate_tables::gates.size(); ++g) {
        const auto& gate = gate_tables::gates[g];
        if (assets::info(gate.negative_perforation).name != set.name &&
            assets::info(gate.positive_perforation).name != set.name)
            continue;
        const window_rect window = gate_window(static_cast<int>(g));
        // The strip is fitted to the gate's height, so a scan pixel is (set height / scan height) strip pixels.
        const float scale = static_cast<float>(set.height) / window.scan_height;
        // Both side margins count, since a one-sided strip may sit on either side; e.g. set height
        // 600 and scan height 1200 give scale 0.5, and left 100 with scan width 2000 and right
        // 1900 gives margins of 50 and 50.
        margin = std::min({margin, window.left * scale, (window.scan_width - window.right) * scale});
    }
    return margin;
}

} // namespace korvell::asset_gen
