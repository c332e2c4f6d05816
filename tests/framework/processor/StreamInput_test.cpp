/*
 * Tests the input space catalogues. The base StreamInput list has a fallback default and refuses
 * duplicate ids. StreamInputPlugin fills itself from the stream input mode, camera and
 * extended-input settings that are current when it is constructed. Each plugin test sets those
 * settings under a SettingsGuard and builds a catalogue. It then checks the ids in order, the
 * default, the transforms each entry carries and how lookups behave out of range.
 */
#include "framework/processor/StreamInputPlugin.h"

#include "framework/processor/InputLuts.h"
#include "framework/processor/Settings.h"
#include "tests/framework/processor/SettingsGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvell::processor {
namespace {

using video::StreamInputPlugin;

// Reads the catalogue in index order, so comparing the result also checks the order of entries.
std::vector<std::string> ids_of(const StreamInput& catalogue) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < catalogue.size(); ++i) ids.push_back(catalogue.get_descriptor(static_cast<std::int64_t>(i)).id);
    return ids;
}

// Every id a plugin can list apart from aces_linear, in listing order; the mode 4 extended case
// drops the last entry, camera.
const std::vector<std::string> full_list = {"rec_709_g22", "rec_2020_g22",        "apple_gamma", "aces_cct_ap1",
                                            "dvr_wg_rec709", "dvr_wg_intermediate", "cineon_log",  "camera"};

struct catalogue_case {
    const char* name;
    int mode;
    bool camera;
    bool extended;
    std::vector<std::string> ids;
    std::string default_id;
};

TEST(StreamInputPlugin, ListsFollowTheInputSettings) {
    // Modes 2 and 3 each give a single space whatever the flags. The other modes, including a
    // never-stored 9, start from the three gamma spaces and add the extended spaces and camera as
    // their flags allow. Every mode here defaults to its first entry.
    const catalogue_case cases[] = {
        {"before the load action", 0, true, false, {"rec_709_g22", "rec_2020_g22", "apple_gamma", "camera"}, "rec_709_g22"},
        {"this build's load action", 4, false, false, {"rec_709_g22", "rec_2020_g22", "apple_gamma"}, "rec_709_g22"},
        {"mode 1, everything", 1, true, true, full_list, "rec_709_g22"},
        {"mode 4, extended inputs", 4, false, true, {full_list.begin(), full_list.end() - 1}, "rec_709_g22"},
        {"mode 3", 3, true, true, {"aces_cct_ap1"}, "aces_cct_ap1"},
        {"mode 2", 2, true, true, {"aces_linear"}, "aces_linear"},
        {"a mode never stored", 9, false, false, {"rec_709_g22", "rec_2020_g22", "apple_gamma"}, "rec_709_g22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard sits inside the loop, so each case starts from the restored settings and
        // restores them again before the next case.
        const test::SettingsGuard guard;
        set_stream_input_mode(c.mode);
        set_camera_input_enabled(c.camera);
        set_extended_inputs_enabled(c.extended);
        const auto catalogue = std::make_shared<StreamInputPlugin>();
        EXPECT_EQ(ids_of(*catalogue), c.ids);
        EXPECT_EQ(catalogue->get_default().id, c.default_id);
        EXPECT_EQ(catalogue->get_default(), catalogue->get_descriptor(0)) << "the first entry is the default";
    }
}

TEST(StreamInputPlugin, BuildsFromTheSettingsCurrentWhenMade) {
    const test::SettingsGuard guard;
    set_stream_input_mode(4);
    set_camera_input_enabled(true);
    // The list is fixed when the plugin is made: turning camera off afterwards affects only
    // catalogues built later, which gives 4 entries versus 3.
    const StreamInputPlugin before;
    set_camera_input_enabled(false);
    const StreamInputPlugin after;
    EXPECT_EQ(before.size(), 4u);
    EXPECT_EQ(after.size(), 3u);
}

TEST(StreamInputPlugin, EntriesCarryTheirTransforms) {
    const test::SettingsGuard guard;
    set_stream_input_mode(0);
    set_camera_input_enabled(true);
    set_extended_inputs_enabled(true);
    const StreamInputPlugin catalogue;
    // Looks up the index by id, then the descriptor at that index; a missing id would give -1 and
    // therefore the default.
    const auto at = [&](const char* id) { return catalogue.get_descriptor(catalogue.find_by_id(id)); };

    // A default-constructed descriptor serves as the identity reference for both transform
    // records.
    const SpaceDescriptor identity_pair;
    for (const char* id : {"rec_709_g22", "rec_2020_g22", "apple_gamma", "camera"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(at(id).expandable, 1u);
        EXPECT_EQ(at(id).transform_lut, identity_pair.transform_lut);
    }
    EXPECT_EQ(at("rec_709_g22").transform_func, identity_pair.transform_func);
    EXPECT_EQ(at("rec_709_g22").name, "Rec.709");
    EXPECT_EQ(at("rec_2020_g22").name, "Rec.2020");
    EXPECT_EQ(at("camera").type, KRVL_Camera);
    EXPECT_EQ(at("camera").name, "Choose Camera");

    const auto& gamma = at("apple_gamma");
    EXPECT_EQ(gamma.name, "Apple Gamma 2.0");
    EXPECT_EQ(gamma.type, KRVL_ColorSpace);
    EXPECT_EQ(gamma.transform_func.is_identity, 0u);
    // Apple gamma keeps an identity forward matrix and carries a gamma stage with base 1/0.9 and
    // unit linear-side coefficient and slope, but no log stage.
    EXPECT_TRUE(arma::approx_equal(gamma.transform_func.cs_forward_matrix, Matrix4x4(arma::fill::eye), "absdiff", 0.0f));
    EXPECT_EQ(gamma.transform_func.cs_params.gamma.enabled, 1u);
    EXPECT_EQ(gamma.transform_func.cs_params.gamma.base, 1.0f / 0.9f);
    EXPECT_EQ(gamma.transform_func.cs_params.gamma.lin_side_coeff, 1.0f);
    EXPECT_EQ(gamma.transform_func.cs_params.gamma.lin_side_slope, 1.0f);
    EXPECT_EQ(gamma.transform_func.cs_params.log, KRVL_LogParameters{});

    struct lut_case {
        const char* id;
        const char* name;
        InputLut forward, inverse;
    };
    const lut_case luts[] = {
        {"aces_cct_ap1", "ACEScct (AP1)", InputLut::aces_cct_forward, InputLut::aces_cct_inverse},
        {"dvr_wg_rec709", "DVR WG/Rec709", InputLut::dvr_wg_rec709_forward, InputLut::dvr_wg_rec709_inverse},
        {"dvr_wg_intermediate", "DVR WG/Intermediate", InputLut::dvr_wg_intermediate_forward,
         InputLut::dvr_wg_intermediate_inverse},
    };
    for (const auto& c : luts) {
        SCOPED_TRACE(c.id);
        const auto& space = at(c.id);
        EXPECT_EQ(space.name, c.name);
        // The LUT spaces are not expandable and use only the LUT transform, so their function
        // record stays the identity.
        EXPECT_EQ(space.expandable, 0u);
        EXPECT_EQ(space.transform_func, identity_pair.transform_func);
        EXPECT_EQ(space.transform_lut.is_identity, 0u);
        EXPECT_EQ(space.transform_lut.forward, input_lut(c.forward));
        EXPECT_EQ(space.transform_lut.inverse, input_lut(c.inverse));
        // Pointer equality shows the descriptor holds the same cube memory that input_lut returns.
        EXPECT_EQ(space.transform_lut.forward.data.get(), input_lut(c.forward).data.get()) << "shared, not copied";
    }

    const auto& cineon = at("cineon_log");
    EXPECT_EQ(cineon.name, "Cineon Film Log");
    EXPECT_EQ(cineon.transform_lut.is_identity, 0u);
    EXPECT_EQ(cineon.transform_lut.forward, input_lut(InputLut::cineon_log_forward));
    // Cineon carries a forward cube only; its inverse is the empty record: disabled, size 0, no
    // channels and null data.
    EXPECT_EQ(cineon.transform_lut.inverse.enabled, 0u);
    EXPECT_EQ(cineon.transform_lut.inverse.size, 0u);
    EXPECT_EQ(cineon.transform_lut.inverse.channels, 0u);
    EXPECT_EQ(cineon.transform_lut.inverse.data, nullptr);
}

TEST(StreamInputPlugin, ModeOneSharesTheGammaCurveWithZeroMatrices) {
    const test::SettingsGuard guard;
    set_stream_input_mode(1);
    set_extended_inputs_enabled(true);
    const StreamInputPlugin catalogue;
    for (const char* id : {"rec_709_g22", "aces_cct_ap1", "cineon_log"}) {
        SCOPED_TRACE(id);
        const auto& function = catalogue.get_descriptor(catalogue.find_by_id(id)).transform_func;
        EXPECT_EQ(function.is_identity, 0u);
        // In mode 1 these spaces get zero forward and inverse matrices with a gamma base of
        // 1.1111112, while apple_gamma still has an identity inverse matrix.
        EXPECT_TRUE(arma::approx_equal(function.cs_forward_matrix, Matrix4x4(arma::fill::zeros), "absdiff", 0.0f));
        EXPECT_TRUE(arma::approx_equal(function.cs_inverse_matrix, Matrix4x4(arma::fill::zeros), "absdiff", 0.0f));
        EXPECT_EQ(function.cs_params.gamma.base, 1.1111112f);
    }
    const auto& apple = catalogue.get_descriptor(catalogue.find_by_id("apple_gamma")).transform_func;
    EXPECT_TRUE(arma::approx_equal(apple.cs_inverse_matrix, Matrix4x4(arma::fill::eye), "absdiff", 0.0f));
}

TEST(StreamInputPlugin, ModeThreeIsItsOwnDefault) {
    const test::SettingsGuard guard;
    set_stream_input_mode(3);
    const StreamInputPlugin catalogue;
    // Mode 3 lists exactly one entry, and that entry is the default: the ACEScct cube pair, not
    // expandable.
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue.get_descriptor(0), catalogue.get_default());
    EXPECT_EQ(catalogue.get_default().transform_lut.forward, input_lut(InputLut::aces_cct_forward));
    EXPECT_EQ(catalogue.get_default().expandable, 0u);
}

TEST(StreamInputPlugin, LookupsNeverFail) {
    const test::SettingsGuard guard;
    set_stream_input_mode(4);
    set_camera_input_enabled(false);
    set_extended_inputs_enabled(false);
    const StreamInputPlugin catalogue;
    const auto size = static_cast<std::int64_t>(catalogue.size());
    // Any out-of-range index, negative or equal to size, returns a reference to the default object
    // itself, as the address comparison shows.
    EXPECT_EQ(&catalogue.get_descriptor(-1), &catalogue.get_default());
    EXPECT_EQ(&catalogue.get_descriptor(size), &catalogue.get_default());
    EXPECT_EQ(&catalogue.get_descriptor(-7), &catalogue.get_default());
    // With only the three gamma spaces listed, Rec.2020 is index 1 and apple_gamma index 2; a miss
    // returns -1.
    EXPECT_EQ(catalogue.find_by_id("apple_gamma"), 2);
    EXPECT_EQ(catalogue.find_by_name("Rec.2020"), 1);
    EXPECT_EQ(catalogue.find_by_id("aces_linear"), -1);
    EXPECT_EQ(catalogue.find_by_name("rec_709_g22"), -1) << "names and ids are separate";

    // The face profile resolution sees.
    const platform::SpaceCatalogue& spaces = catalogue;
    // Through the SpaceCatalogue base, index_of searches by id and descriptor_at keeps the same
    // fallback; index 3 equals the size here.
    EXPECT_EQ(spaces.index_of("rec_2020_g22"), 1);
    EXPECT_EQ(spaces.index_of("camera"), -1);
    EXPECT_EQ(spaces.descriptor_at(2).id, "apple_gamma");
    EXPECT_EQ(spaces.descriptor_at(-1), catalogue.get_default());
    EXPECT_EQ(spaces.descriptor_at(3), catalogue.get_default());
}

TEST(StreamInput, StartsWithRec709AndRefusesDuplicateIds) {
    StreamInput catalogue;
    // An empty catalogue still has a default, a plain SpaceDescriptor, so index 0 resolves to the
    // Rec.709 entry.
    EXPECT_EQ(catalogue.size(), 0u);
    EXPECT_EQ(catalogue.get_default(), SpaceDescriptor{});
    EXPECT_EQ(catalogue.get_default().id, "rec_709_g22");
    EXPECT_EQ(catalogue.get_default().expandable, 0u);
    EXPECT_EQ(catalogue.get_descriptor(0).name, "Rec.709");

    SpaceDescriptor first;
    first.id = "first";
    first.name = "First";
    SpaceDescriptor same_id = first;
    same_id.name = "Other";
    EXPECT_TRUE(catalogue.add(first));
    // A second descriptor with an existing id is rejected, and the first entry keeps its place and
    // name.
    EXPECT_FALSE(catalogue.add(same_id));
    EXPECT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue.get_descriptor(0).name, "First");

    // set_default changes what misses return: index 1 is past the single entry, so it now yields
    // first.
    catalogue.set_default(first);
    EXPECT_EQ(catalogue.get_descriptor(1).id, "first");
}

TEST(StreamInputPlugin, ExtendedInputsListAcesOnceAfterAppleGamma) {
    const test::SettingsGuard guard;
    set_stream_input_mode(4);
    set_extended_inputs_enabled(true);
    StreamInputPlugin catalogue;
    // The extended ACEScct entry comes directly after apple_gamma. Adding the same descriptor
    // again fails on its id and leaves the size unchanged.
    EXPECT_EQ(catalogue.find_by_id("aces_cct_ap1"), catalogue.find_by_id("apple_gamma") + 1);
    const auto size = catalogue.size();
    EXPECT_FALSE(catalogue.add(catalogue.get_descriptor(catalogue.find_by_id("aces_cct_ap1"))));
    EXPECT_EQ(catalogue.size(), size);
}

} // namespace
} // namespace korvell::processor
