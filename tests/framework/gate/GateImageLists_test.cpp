/*
 * Checks the embedded gate picture lists for seven catalogue gates and six list kinds. It checks
 * counts, PNG header sizes and formats, and byte equality with the embedded picture tables. It
 * checks that lists are distinct objects, yet have equal contents where gates share artwork. On
 * the GPU, it checks that decoded pictures show an opaque frame around a clear window, that the
 * empty picture is all zero, and that perforation strips hold holes and an orange rim only on the
 * window's side. sizes ties catalogue order to each gate's dimensions, and source_of picks the
 * table a list is compared against.
 */
#include "framework/gate/GateImageLists.h"

#include "framework/assets/EmbeddedPictures.h"
#include "framework/gate/GatePictureTables.h"
#include "framework/gate/OverscanBundleDefinitions.h"
#include "tests/framework/DecodedPicture.h"
#include "framework/assets/PngHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace korvell {
namespace {

// strip_width applies to the two perforation lists; every other list uses the scan width.
struct gate_sizes {
    const char* id;
    std::uint32_t scan_width, scan_height, strip_width;
};

// The size of every gate's pictures, in catalogue order.
constexpr gate_sizes sizes[7] = {
    {"film_gates_super_8mm_133", 4096, 2254, 1077},
    {"film_gates_standard_16mm_137", 4096, 2254, 663},
    {"film_gates_super_16mm_166", 4420, 2254, 663},
    {"film_gates_ultra_16mm_185", 4096, 2254, 663},
    {"film_gates_academy_super_35mm_137", 4096, 2254, 791},
    {"film_gates_widescreen_35mm_185", 4096, 1654, 790},
    {"film_gates_ultra_panavision_65mm_276", 8400, 2808, 790},
};

// Six list kinds for seven gates give the 42 lists checked below.
constexpr gate_list all_lists[6] = {gate_list::neat_normal,          gate_list::neat_sharp,
                                    gate_list::neat_rounded,         gate_list::empty,
                                    gate_list::negative_perforation, gate_list::positive_perforation};

bool is_strip(gate_list list) {
    return list == gate_list::negative_perforation || list == gate_list::positive_perforation;
}

// Non-strip lists index tables.shapes by their enum value, so that value must be their position in
// shapes.
assets::picture_set source_of(std::size_t gate, gate_list list) {
    const auto& tables = gate_tables::gates[gate];
    if (list == gate_list::negative_perforation) return tables.negative_perforation;
    if (list == gate_list::positive_perforation) return tables.positive_perforation;
    return tables.shapes[static_cast<std::size_t>(list)];
}

// Every picture of the 42 lists, from its PNG header, and its bytes against the module's.
TEST(GateImageLists, EveryPictureHasItsGatesSizeAndTheEmbeddedBytes) {
    for (std::size_t gate = 0; gate < 7; ++gate) {
        // The definitions must come in the same order as sizes, or every size check below compares
        // the wrong gate.
        ASSERT_EQ(overscan_bundle_definitions()[gate].id, sizes[gate].id);
        for (const gate_list list : all_lists) {
            SCOPED_TRACE(std::string(sizes[gate].id) + " list " + std::to_string(static_cast<int>(list)));
            const ImageList& images = gate_image_list(gate, list);
            // The empty list holds one picture; every other list holds ten variants.
            ASSERT_EQ(images.size(), list == gate_list::empty ? 1u : 10u);
            const assets::picture_set source = source_of(gate, list);
            for (std::size_t i = 0; i < images.size(); ++i) {
                SCOPED_TRACE(i);
                const auto header = assets::read_png_header(images[i].data(), images[i].size());
                ASSERT_TRUE(header.has_value());
                EXPECT_EQ(header->width, is_strip(list) ? sizes[gate].strip_width : sizes[gate].scan_width);
                EXPECT_EQ(header->height, sizes[gate].scan_height);
                EXPECT_EQ(header->bit_depth, 8);
                // PNG colour type 6 with bit depth 8 is 8-bit RGBA; interlace 0 means no
                // interlacing.
                EXPECT_EQ(header->colour_type, 6);
                EXPECT_EQ(header->interlace, 0);
                const assets::embedded_image embedded = assets::embedded_picture(source, i);
                ASSERT_EQ(images[i].size(), embedded.count);
                EXPECT_TRUE(std::equal(images[i].begin(), images[i].end(), embedded.data));
            }
        }
    }
}

TEST(GateImageLists, EachGateHasItsOwnListsAndSharedPicturesAreEqual) {
    // The addresses differ: each gate and list pair owns its ImageList even where the contents
    // match.
    for (std::size_t a = 0; a < 7; ++a)
        for (std::size_t b = a + 1; b < 7; ++b)
            for (const gate_list list : all_lists) EXPECT_NE(&gate_image_list(a, list), &gate_image_list(b, list));
    // Standard 16mm and Super 35mm share their window; the three 16 mm gates their perforations.
    for (const gate_list list : {gate_list::neat_normal, gate_list::neat_sharp, gate_list::neat_rounded})
        EXPECT_EQ(gate_image_list(1, list), gate_image_list(4, list));
    for (const gate_list list : {gate_list::negative_perforation, gate_list::positive_perforation}) {
        EXPECT_EQ(gate_image_list(1, list), gate_image_list(2, list));
        EXPECT_EQ(gate_image_list(1, list), gate_image_list(3, list));
        // The 16 mm perforations differ from Super 35's.
        EXPECT_NE(gate_image_list(1, list), gate_image_list(4, list));
    }
    // The ten variants of a list differ.
    const ImageList& normal = gate_image_list(0, gate_list::neat_normal);
    for (std::size_t i = 1; i < normal.size(); ++i) EXPECT_NE(normal[0], normal[i]);
    // Index 7 is one past the last gate and must throw out_of_range.
    EXPECT_THROW(gate_image_list(7, gate_list::empty), std::out_of_range);
}

class GateListDecode : public test::GpuTest, public ::testing::WithParamInterface<std::size_t> {};

// One picture of each list of a gate, decoded as the gate cache decodes it.
TEST_P(GateListDecode, PicturesShowTheGate) {
    const std::size_t gate = GetParam();
    const OverscanBundleDefinition& definition = overscan_bundle_definitions()[gate];
    const auto& p = definition.points;
    // Each gate checks a different variant: gate 3 uses variant 3.
    const std::size_t variant = gate % 10;

    for (const gate_list list : {gate_list::neat_normal, gate_list::neat_sharp, gate_list::neat_rounded}) {
        SCOPED_TRACE(static_cast<int>(list));
        const test::decoded_picture picture = test::decode_picture(queue(), gate_image_list(gate, list)[variant]);
        ASSERT_EQ(picture.width, sizes[gate].scan_width);
        ASSERT_EQ(picture.height, sizes[gate].scan_height);
        // The window's centre, from the midpoints of its edges in the points, must be fully
        // transparent.
        const auto cx = static_cast<std::size_t>((p[1][0] + p[4][0]) / 2), cy = static_cast<std::size_t>((p[1][1] + p[2][1]) / 2);
        EXPECT_EQ(picture.alpha(cx, cy), 0.0f);
        // All four corners must be opaque with a red channel of zero.
        for (const auto& [x, y] : {std::pair<std::size_t, std::size_t>{0, 0}, {picture.width - 1, 0},
                                   {0, picture.height - 1}, {picture.width - 1, picture.height - 1}}) {
            EXPECT_EQ(picture.alpha(x, y), test::opaque);
            EXPECT_EQ(picture.at(x, y, 0), 0.0f);
        }
        // The assembler stretches the top piece's last row down the frame: the middle is clear.
        bool clear = true;
        // The middle three fifths of the picture on both axes must be transparent throughout.
        for (std::size_t y = picture.height / 5; y <= picture.height * 4 / 5; ++y)
            for (std::size_t x = picture.width / 5; x <= picture.width * 4 / 5; ++x) clear = clear && picture.alpha(x, y) == 0.0f;
        EXPECT_TRUE(clear);
    }

    const test::decoded_picture empty = test::decode_picture(queue(), gate_image_list(gate, gate_list::empty)[0]);
    ASSERT_EQ(empty.width, sizes[gate].scan_width);
    // Every channel of every pixel is zero: the empty gate covers nothing.
    EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(), [](float v) { return v == 0.0f; }));

    // Holes stay beside the window on either side (flip moves a one-sided strip across).
    const float scan_width = p[0][0];
    // margin is the narrower gap between the window and the scan's edge. Strips must stay clear
    // from there on, so they fit beside the window on either side.
    const float margin = std::min(p[1][0], scan_width - p[4][0]);
    for (const gate_list list : {gate_list::negative_perforation, gate_list::positive_perforation}) {
        SCOPED_TRACE(static_cast<int>(list));
        const test::decoded_picture strip = test::decode_picture(queue(), gate_image_list(gate, list)[variant]);
        ASSERT_EQ(strip.width, sizes[gate].strip_width);
        ASSERT_EQ(strip.height, sizes[gate].scan_height);
        bool outside_clear = true, hole = false, rim = false, hole_colour = true;
        // Negative holes are black, positive holes carry the opaque value in red and blue.
        const float expected_hole = list == gate_list::negative_perforation ? 0.0f : test::opaque;
        for (std::size_t y = 0; y < strip.height; ++y)
            for (std::size_t x = 0; x < strip.width; ++x) {
                const float a = strip.alpha(x, y);
                // Pixels at or past margin must be clear: the strip's content lies only in its
                // first margin columns.
                if (x >= static_cast<std::size_t>(margin)) outside_clear = outside_clear && a == 0.0f;
                if (a == test::opaque) {
                    hole = true;
                    hole_colour = hole_colour && strip.at(x, y, 0) == expected_hole && strip.at(x, y, 2) == expected_hole;
                }
                // Orange: red over green over blue, half covering.
                if (a > 0.3f && a < 0.7f && strip.at(x, y, 0) > strip.at(x, y, 1) && strip.at(x, y, 1) > strip.at(x, y, 2))
                    rim = true;
            }
        EXPECT_TRUE(outside_clear);
        EXPECT_TRUE(hole);
        EXPECT_TRUE(hole_colour);
        EXPECT_TRUE(rim);
        // The last column is clear on every row.
        for (std::size_t y = 0; y < strip.height; ++y) ASSERT_EQ(strip.alpha(strip.width - 1, y), 0.0f) << y;
    }
}

// Each instance is named after its gate id rather than its index.
INSTANTIATE_TEST_SUITE_P(Gates, GateListDecode, ::testing::Range<std::size_t>(0, 7),
                         [](const auto& info) { return std::string(sizes[info.param].id); });

} // namespace
} // namespace korvell
