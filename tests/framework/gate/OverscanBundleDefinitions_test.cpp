/*
 * Checks the built-in overscan gate catalogue against the hand-written table below.
 * overscan_bundle_definitions() must return seven gates in the same order as gates[], each with
 * its name, aspect ratio, exposure offset, five points, four shapes and two perforation patches.
 * Each shape or perforation must point at the list that gate_image_list returns for that gate
 * index and list kind. perforation_records() must hold eight records with fixed labels, one of
 * which no gate uses, and square_gate_points() is checked at a few coordinates. Every patch state
 * must equal a default-built PatchState apart from its name and id.
 */
#include "framework/gate/OverscanBundleDefinitions.h"

#include "framework/gate/GateImageLists.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korvell {
namespace {

// One expected gate: left and right are the perforation sides, the four edges bound the frame
// window inside a scan of scan_width x scan_height, and radius holds one corner radius per shape
// in the order Normal, Sharp, Rounded, OFF.
struct gate_row {
    const char* id;
    const char* name;
    float aspect_ratio;
    const char* perforation_id;
    bool left, right;
    float exposure_offset;
    float left_edge, top, right_edge, bottom, scan_width, scan_height;
    float radius[4];
};

// The catalogue, in list order.
const gate_row gates[7] = {
    {"film_gates_super_8mm_133", "Super 8mm 1.33:1", 1.33f, "film_perforations_super_8mm_133", true, false, 0.0f,
     780, 50, 3640, 2204, 4096, 2254, {100, 25, 300, 0}},
    {"film_gates_standard_16mm_137", "Standard 16mm 1.37:1", 1.37f, "film_perforations_standard_16mm_137", true, true,
     0.0f, 620, 50, 3490, 2204, 4096, 2254, {50, 25, 175, 0}},
    {"film_gates_super_16mm_166", "Super 16mm 1.66:1", 1.66f, "film_perforations_standard_16mm_166", true, false, 0.0f,
     580, 50, 4260, 2204, 4420, 2254, {75, 25, 200, 0}},
    {"film_gates_ultra_16mm_185", "Ultra 16mm 1.85:1", 1.85f, "film_perforations_ultra_16mm_185", false, true, 0.0f,
     380, 200, 3740, 2050, 4096, 2254, {50, 25, 200, 0}},
    {"film_gates_academy_super_35mm_137", "Super 35mm 1.37:1", 1.37f, "film_perforations_academy_super_35mm_137", true,
     true, 1.0f, 620, 50, 3490, 2204, 4096, 2254, {50, 25, 175, 0}},
    {"film_gates_widescreen_35mm_185", "Widescreen 35mm 1.85:1", 1.85f, "film_perforations_widescreen_35mm_185", true,
     true, 1.0f, 624, 36, 3490, 1616, 4096, 1654, {50, 25, 175, 0}},
    {"film_gates_ultra_panavision_65mm_276", "Ultra Panavision 65mm 2.76:1", 2.76f,
     "film_perforations_ultra_panavision_65mm_276", true, true, 1.0f, 590, 50, 7800, 2750, 8400, 2808,
     {0, 25, 75, 250}},
};

/// The defaults every gate entry keeps apart from its name and id.
void expect_patch_defaults(const states::PatchState& state) {
    // Copying name and id from the state under test into a default-built one makes the equality
    // check cover only the remaining fields.
    states::PatchState defaults;
    defaults.name = state.name;
    defaults.id = state.id;
    EXPECT_EQ(state, defaults);
    // Pins that the default extent is still 3840, since the comparison above alone would pass with
    // any default.
    EXPECT_EQ(state.extent, 3840u);
}

TEST(OverscanBundleDefinitions, SevenGatesInCatalogueOrder) {
    const auto& definitions = overscan_bundle_definitions();
    ASSERT_EQ(definitions.size(), 7u);
    for (std::size_t g = 0; g < 7; ++g) {
        const gate_row& row = gates[g];
        const OverscanBundleDefinition& d = definitions[g];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(d.id, row.id);
        EXPECT_EQ(d.name, row.name);
        EXPECT_EQ(d.modes, (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(d.aspect_ratio, row.aspect_ratio);
        EXPECT_EQ(d.exposure_offset, row.exposure_offset);
        // The first point is the scan size and the next four are the window corners, top-left,
        // bottom-left, bottom-right, top-right; for row 4 that is (4096, 2254), (620, 50), (620,
        // 2204), (3490, 2204), (3490, 50).
        const float expected_points[5][2] = {{row.scan_width, row.scan_height},
                                             {row.left_edge, row.top},
                                             {row.left_edge, row.bottom},
                                             {row.right_edge, row.bottom},
                                             {row.right_edge, row.top}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(d.points[i][0], expected_points[i][0]) << i;
            EXPECT_EQ(d.points[i][1], expected_points[i][1]) << i;
        }

        // Only gate index 2 expects its sharp shape id with a capital S; every other gate uses the
        // lowercase id.
        const char* shape_ids[4] = {"film_gate_neat_normal", g == 2 ? "film_gate_neat_Sharp" : "film_gate_neat_sharp",
                                    "film_gate_neat_rounded", "film_gate_empty"};
        const char* shape_names[4] = {"Neat Normal", "Neat Sharp", "Neat Rounded", "OFF"};
        ASSERT_EQ(d.shapes.size(), 4u);
        for (std::size_t s = 0; s < 4; ++s) {
            SCOPED_TRACE(shape_names[s]);
            EXPECT_EQ(d.shapes[s].state.id, shape_ids[s]);
            EXPECT_EQ(d.shapes[s].state.name, shape_names[s]);
            expect_patch_defaults(d.shapes[s].state);
            // Compared by address, so the shape must refer to the one shared list, and shape index
            // s stands for the gate_list value with the same number.
            EXPECT_EQ(d.shapes[s].images, &gate_image_list(g, static_cast<gate_list>(s)));
            EXPECT_TRUE(d.shapes[s].left);
            EXPECT_TRUE(d.shapes[s].right);
            // Each shape's radius comes from the row's radius in shape order, e.g. 50, 25, 175, 0
            // for Super 35mm.
            EXPECT_EQ(d.shapes[s].corner_radius, row.radius[s]);
        }
        // The OFF shape's list holds a single image.
        EXPECT_EQ(d.shapes[3].images->size(), 1u);

        // Both perforations of a gate carry the same record id, sides and zero radius; only their
        // image lists, checked below, differ.
        for (const OverscanPatchDefinition* perforation : {&d.negative_perforation, &d.positive_perforation}) {
            EXPECT_EQ(perforation->state.id, row.perforation_id);
            expect_patch_defaults(perforation->state);
            EXPECT_EQ(perforation->left, row.left);
            EXPECT_EQ(perforation->right, row.right);
            EXPECT_EQ(perforation->corner_radius, 0.0f);
        }
        EXPECT_EQ(d.negative_perforation.images, &gate_image_list(g, gate_list::negative_perforation));
        EXPECT_EQ(d.positive_perforation.images, &gate_image_list(g, gate_list::positive_perforation));
    }
}

TEST(OverscanBundleDefinitions, PerforationRecordsKeepTheirLabels) {
    const auto records = perforation_records();
    ASSERT_EQ(records.size(), 8u);
    const std::pair<const char*, const char*> expected[8] = {
        {"film_perforations_super_8mm_133", "Film Perforations Super 8mm"},
        {"film_perforations_standard_16mm_137", "Film Perforation Standard 16mm"},
        {"film_perforations_standard_16mm_166", "Film Perforation Ultra 16mm"},
        {"film_perforations_ultra_16mm_185", "Film Perforation Ultra 16mm"},
        {"film_perforations_academy_super_35mm_137", "Film Perforations Academy Super 35mm"},
        {"film_perforations_widescreen_35mm_185", "Film Perforations Widescreen 35mm"},
        {"film_perforations_ultra_panavision_65mm_276", "Film Perforations Ultra Panavision 65mm"},
        {"film_perforations_polaroid_base", "Polaroid Base"},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(records[i].id, expected[i].first);
        EXPECT_EQ(records[i].name, expected[i].second);
        expect_patch_defaults(records[i]);
    }
    // The Polaroid record and the square frame exist, but no gate uses them.
    std::set<std::string> used;
    // Collects every gate's negative perforation id, and requires each gate's scan width to differ
    // from its scan height.
    for (const OverscanBundleDefinition& d : overscan_bundle_definitions()) {
        used.insert(d.negative_perforation.state.id);
        EXPECT_NE(d.points[0][0], d.points[0][1]);
    }
    EXPECT_EQ(used.count("film_perforations_polaroid_base"), 0u);
    // The square frame's scan is 4096 by 4096, with the corners at indexes 1 and 3 read back.
    const auto& square = square_gate_points();
    EXPECT_EQ(square[0][0], 4096.0f);
    EXPECT_EQ(square[0][1], 4096.0f);
    EXPECT_EQ(square[1][0], 700.0f);
    EXPECT_EQ(square[1][1], 880.0f);
    EXPECT_EQ(square[3][0], 3450.0f);
    EXPECT_EQ(square[3][1], 3790.0f);
}

TEST(OverscanBundleDefinitions, CopiesShareTheImageLists) {
    // A copy of a definition keeps the same image-list pointer as the catalogue entry, while its
    // plain fields and shape names copy unchanged.
    const OverscanBundleDefinition copy = overscan_bundle_definitions()[4];
    EXPECT_EQ(copy.shapes[0].images, overscan_bundle_definitions()[4].shapes[0].images);
    EXPECT_EQ(copy.points[1][0], 620.0f);
    EXPECT_EQ(copy.shapes[1].state.name, "Neat Sharp");
}

} // namespace
} // namespace korvell
