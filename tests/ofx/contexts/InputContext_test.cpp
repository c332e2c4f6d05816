// The input panel: its page and parameters and the input record it writes, through the module
// with every panel (whose load leaves the catalogue without the camera source).
#include "ofx/contexts/InputContext.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "platform/User.h"
#include "platform/camera/ProfileStorage.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/ofx/contexts/PanelTest.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvell::test {
namespace {

using strings = std::vector<std::string>;

// Uses PanelTest unchanged; the tests read described and instance properties through its helpers.
class InputPanel : public PanelTest {};

TEST_F(InputPanel, PageAndParameters) {
    expect_page(props("inputGroup"), "Input", "Input", "Processing Input Timeline", "Input");
    // The three camera id strings sit last, after the enable switch, in every configuration tested
    // by FeatureBitsDecideTheParameters.
    EXPECT_EQ(children("inputGroup"),
              (strings{"inputSource", "cameraExposureComp", "inputTemperature", "inputTint", "cameraCAReductionAmount",
                       "cameraCAReductionDetails", "inputEnabled", "inputVendorId", "inputModelId", "inputFormatId"}));
    // Each row gives name, label, hint, default and range. Exposure spans -3 to 3 with a 0.25
    // step, temperature and tint span -100 to 100, and both defringe sliders default to 50.
    const double_param rows[] = {
        {"cameraExposureComp", "Exposure Comp.", "Camera Exposure Compensation", 0, -3, 3, 0.25},
        {"inputTemperature", "Temperature Comp.", "Source Temperature Compensation", 0, -100, 100, 1},
        {"inputTint", "Tint Comp.", "Source Tint Compensation", 0, -100, 100, 1},
        {"cameraCAReductionAmount", "Defringe", "Apply Purple Defringe (Chromatic Aberrations Reduction)", 50, 0, 100,
         1},
        {"cameraCAReductionDetails", "Defringe Radius", "Apply Purple Defringe (Chromatic Aberrations Details)", 50, 0,
         100, 1},
    };
    for (const auto& row : rows) expect_double_param(props(row.name), row);
    expect_switch(props("inputEnabled"), "Defringe Enabled", false);
}

TEST_F(InputPanel, SourceListsTheCatalogueOfTheLoadedSettings) {
    const auto& source = props("inputSource");
    EXPECT_EQ(described().find("inputSource")->type, kOfxParamTypeStrChoice);
    EXPECT_EQ(source.string_value(kOfxPropLabel), "Source");
    EXPECT_EQ(source.string_value(kOfxParamPropHint), "Choose Source Stream");
    // The catalogue here lists no camera source; the in-process CameraSelectors fixture is where
    // "camera" is offered.
    EXPECT_EQ(source.strings(kOfxParamPropChoiceEnum), (strings{"rec_709_g22", "rec_2020_g22", "apple_gamma"}));
    EXPECT_EQ(source.strings(kOfxParamPropChoiceOption), (strings{"Rec.709", "Rec.2020", "Apple Gamma 2.0"}));
    EXPECT_EQ(source.string_value(kOfxParamPropDefault), "rec_709_g22");
    EXPECT_EQ(source.int_value(kOfxParamPropAnimates), 0);
}

TEST_F(InputPanel, CameraIdsAreHiddenStringsKeptWithTheProject) {
    // The ids are secret, persistent and non-animating strings that default to empty, so they
    // travel with the project without showing on the page.
    for (const char* name : {"inputVendorId", "inputModelId", "inputFormatId"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(described().find(name)->type, kOfxParamTypeString);
        const auto& p = props(name);
        EXPECT_EQ(p.string_value(kOfxParamPropDefault), "");
        EXPECT_EQ(p.int_value(kOfxParamPropSecret), 1);
        EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
        EXPECT_EQ(p.int_value(kOfxParamPropPersistant), 1);
    }
}

TEST(InputContext, FeatureBitsDecideTheParameters) {
    struct row {
        const char* name;
        std::uint32_t word1, word2;
        bool source, defringe;
        int defringe_default;
    };
    // The rows pair feature words with the parameters they add. Only the defringe switch's default
    // depends on the second word.
    const row rows[] = {
        {"input alone: only the camera ids", 0x1, 0, false, false, 0},
        {"source", 0x3, 0, true, false, 0},
        {"defringe", 0x5, 0, false, true, 0},
        {"defringe on by word 2", 0x5, 0x4, false, true, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        InProcessDescriptor d;
        // A describe-only context with no user and no owner; the temporary is discarded once the
        // descriptor is filled.
        ofx::InputContext(static_cast<std::int32_t>(r.word1), static_cast<std::int32_t>(r.word2), nullptr, nullptr)
            .define_params(d.desc(), OFX::eContextFilter);
        // The expected list is built in page order: the source group if present, then defringe,
        // then the three ids, which every row has.
        strings expected;
        if (r.source) expected = {"inputSource", "cameraExposureComp", "inputTemperature", "inputTint"};
        if (r.defringe)
            expected.insert(expected.end(), {"cameraCAReductionAmount", "cameraCAReductionDetails", "inputEnabled"});
        expected.insert(expected.end(), {"inputVendorId", "inputModelId", "inputFormatId"});
        EXPECT_EQ(d.children("inputGroup"), expected);
        // The default is read only where the switch exists, since otherwise `inputEnabled` is not
        // described.
        if (r.defringe) {
            EXPECT_EQ(d.props("inputEnabled").int_value(kOfxParamPropDefault), r.defringe_default);
        }
    }
}

TEST_F(InputPanel, ExposureCompensationShowsOnTheInstance) {
    EXPECT_EQ(instance_props("cameraExposureComp").int_value(kOfxParamPropSecret), 0);
}

TEST_F(InputPanel, FreshInstanceWritesTheDefaults) {
    const State s = state_at();
    const auto& input = s.input;
    EXPECT_EQ(input.camera.exposure.compensation, 0.0f);
    EXPECT_EQ(input.ca_reduction.amount.value, 50.0f);
    EXPECT_EQ(input.ca_reduction.details.value, 50.0f);
    EXPECT_FALSE(input.ca_reduction.enabled);
    EXPECT_EQ(input.space.id, "rec_709_g22");
    EXPECT_EQ(input.target_space.id, "rec_709_g22");
    // With no camera profile chosen, film compression stays on; ChosenCameraProfileIsResolved
    // shows a camera profile turning it off.
    EXPECT_TRUE(s.film.compression_enabled);
}

TEST_F(InputPanel, ExposureCompensationIsDividedByTheDivisor) {
    struct row {
        const char* value;
        float expected;
    };
    // Each expected value is the slider value divided by 4: 2 gives 0.5, -3 gives -0.75 and 0.25
    // gives 0.0625.
    const row rows[] = {{"2", 0.5f}, {"-3", -0.75f}, {"3", 0.75f}, {"0.25", 0.0625f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        ASSERT_TRUE(set("cameraExposureComp", r.value));
        EXPECT_EQ(state_at().input.camera.exposure.compensation, r.expected);
    }
}

TEST_F(InputPanel, ParametersDriveTheInputRecord) {
    ASSERT_TRUE(set_all({
        {"inputTemperature", "-30"},
        {"inputTint", "12.5"},
        {"cameraCAReductionAmount", "80"},
        {"cameraCAReductionDetails", "20"},
        {"inputEnabled", "true"},
        {"inputSource", "rec_2020_g22"},
    }));
    // Reads the State at position 3, the one this test checks against all six settings.
    const State s = state_at(3);
    const auto& input = s.input;
    EXPECT_EQ(input.wb.temperature.value, -30.0f);
    EXPECT_EQ(input.wb.tint.value, 12.5f);
    EXPECT_EQ(input.ca_reduction.amount.value, 80.0f);
    EXPECT_EQ(input.ca_reduction.details.value, 20.0f);
    EXPECT_TRUE(input.ca_reduction.enabled);
    EXPECT_EQ(input.space.id, "rec_2020_g22");
    // The space name comes from the catalogue option paired with the chosen id, here "Rec.2020".
    EXPECT_EQ(input.space.name, "Rec.2020");
    EXPECT_EQ(input.target_space.id, "rec_709_g22") << "the catalogue's default stays the target";
}

TEST_F(InputPanel, UnknownSourceIsTheDefaultSpace) {
    ASSERT_TRUE(set("inputSource", "no_such_space"));
    // An id missing from the catalogue falls back to the first entry, rec_709_g22, rather than
    // failing.
    EXPECT_EQ(state_at().input.space.id, "rec_709_g22");
}

TEST_F(InputPanel, DisableAllToolsSwitchesOnlyDefringeOff) {
    ASSERT_TRUE(set("inputEnabled", "true"));
    ASSERT_TRUE(set("inputTemperature", "40"));
    // The button goes through instance_changed as a user edit, the same path a host click takes.
    ASSERT_EQ(instance().instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_EQ(instance().param_value("inputEnabled"), "false");
    const State s = state_at();
    EXPECT_FALSE(s.input.ca_reduction.enabled);
    // Only the defringe switch is reset; the white balance edit made just before survives.
    EXPECT_EQ(s.input.wb.temperature.value, 40.0f);
}

TEST_F(InputPanel, RenderWithAWarmerTemperatureTurnsGreyWarm) {
    const Frame card = panel_card();
    const Frame before = render(card);
    ASSERT_TRUE(set("inputTemperature", "80"));
    const Frame after = render(card);
    write_panel_picture("input_before", before);
    write_panel_picture("input_after", after);
    ASSERT_EQ(after.width, card.width);
    // The middle of the grey ramp: red gains on blue.
    const int w = card.width, rows = card.height / 2;
    // Compares channel 0 with channel 2 over columns 2/5 to 3/5 of the width and rows 4 to half
    // the height minus 4. The 4-pixel margins keep the block off the card's top and its middle.
    const auto warmth = [&](const Frame& f) {
        return block_mean(f, 0, w * 2 / 5, w * 3 / 5, 4, rows - 4) - block_mean(f, 2, w * 2 / 5, w * 3 / 5, 4, rows - 4);
    };
    EXPECT_NEAR(warmth(before), 0.0f, 0.02f) << "grey stays grey by default";
    // Requires a rise of more than 0.03 over the neutral render, not merely a positive result.
    EXPECT_GT(warmth(after), warmth(before) + 0.03f);
}

TEST(InputContext, WithoutParameters) {
    // With no owner there are no parameters to read, so update_state shows the values used when a
    // parameter is absent.
    ofx::InputContext context(0x7, 0, nullptr, nullptr);
    State given;
    given.input.ca_reduction.enabled = true;
    given.input.ca_reduction.amount.value = 70;
    given.input.ca_reduction.details.value = 10;
    given.input.wb.tint.value = 5;
    given.input.space.id = "elsewhere";
    given.film.compression_enabled = false;
    const State s = context.update_state(given, 0);
    // An absent switch reads as off and an absent amount as 0. Details and tint keep the given
    // State's values, the source falls back to the catalogue default, and compression is turned
    // back on.
    EXPECT_FALSE(s.input.ca_reduction.enabled);
    EXPECT_EQ(s.input.ca_reduction.amount.value, 0.0f) << "an absent defringe amount is 0";
    EXPECT_EQ(s.input.ca_reduction.details.value, 10.0f);
    EXPECT_EQ(s.input.wb.tint.value, 5.0f);
    EXPECT_EQ(s.input.space.id, "rec_709_g22") << "no source is the catalogue's default";
    EXPECT_TRUE(s.film.compression_enabled);
}

/// The camera selectors, which no panel declares: an instance in this process that has them,
/// over a camera database of vendors ARRI and Sony, ARRI's models Alexa and Alexa Mini and the
/// Alexa's camera profiles "Identity" (with its file) and "LogC". In this process the catalogue
/// offers the camera source.
class CameraSelectors : public ::testing::Test {
protected:
    void fill_cameras() {
        // Only identity.clut is written; LogC gets a database row whose local_path names a file
        // that is never created.
        std::filesystem::create_directories(root + "/LUTs/camera");
        write_clut_file(root + "/LUTs/camera/identity.clut", {{"nsid", "identity"}, {"nscaption", "Identity"}},
                        identity_lut_png(2), platform::profile_key());
        { platform::camera::ProfileStorage tables(root, false); }
        const std::string db = root + "/" + platform::camera::ProfileStorage::file_name;
        for (const auto& [id, caption] : {std::pair{"arri", "ARRI"}, std::pair{"sony", "Sony"}}) {
            platform::CameraVendorInfo vendor;
            vendor.id = vendor.name = id;
            vendor.caption = caption;
            insert_camera_vendor(db, vendor, true);
        }
        for (const auto& [id, caption] : {std::pair{"alexa", "Alexa"}, std::pair{"mini", "Alexa Mini"}}) {
            platform::CameraModelInfo model;
            model.id = id;
            model.name = model.caption = caption;
            model.vendor_id = "arri";
            insert_camera_model(db, model, true);
        }
        // Both profiles belong to arri/alexa, so the Alexa Mini has none, which
        // ChoosingStoresTheIdsAndTheFirstEntriesBelow relies on.
        for (const auto& [id, caption] : {std::pair{"identity", "Identity"}, std::pair{"log_c", "LogC"}}) {
            camera_profile_row row;
            row.info.id = row.info.format_id = id;
            row.info.caption = caption;
            row.info.vendor_id = "arri";
            row.info.model_id = "alexa";
            row.info.local_path = std::string("/LUTs/camera/") + id + ".clut";
            row.info.is_published = true;
            insert_camera_profile(db, row);
        }
    }

    /// The panel over an instance whose source and stored camera ids are given.
    ofx::InputContext& make(const std::string& source, const std::string& vendor, const std::string& model,
                            const std::string& format) {
        // This first context only describes its own parameters. The three selectors and the
        // download button are declared by hand, since the panel does not declare them.
        ofx::InputContext(0x7, 0, nullptr, nullptr).define_params(d.desc(), OFX::eContextFilter);
        for (const char* name : {"inputVendor", "inputModel", "inputFormat"})
            ofx::define_choice_param(d.desc(), name, name, "", nullptr);
        d.desc().definePushButtonParam("cameraDownloadButton");
        instance = std::make_unique<InProcessInstance>(d);
        // The source and ids are stored before the working context is built. The tests read the
        // selectors right after make, with no other call in between.
        instance->param("inputSource").text = source;
        instance->param("inputVendorId").text = vendor;
        instance->param("inputModelId").text = model;
        instance->param("inputFormatId").text = format;
        user = std::make_shared<platform::User>("container", 12);
        // The working context, unlike the describe-only one above, has a user and the instance's
        // owner, so it can reach the camera database and the parameters.
        context = std::make_unique<ofx::InputContext>(0x7, 0, user, &instance->owner());
        return *context;
    }

    strings options(const std::string& name) {
        return instance->param(name).props->strings(kOfxParamPropChoiceOption);
    }
    int enabled(const std::string& name) { return instance->param(name).props->int_value(kOfxParamPropEnabled); }
    int secret(const std::string& name) { return instance->param(name).props->int_value(kOfxParamPropSecret); }
    strings ids() {
        return {instance->param("inputVendorId").text, instance->param("inputModelId").text,
                instance->param("inputFormatId").text};
    }
    /// The user picks `option` of a selector.
    void choose(const std::string& name, int option, const char* reason = kOfxChangeUserEdited) {
        // The selector's index is set first, then changed_param runs with the given reason. A
        // blank State is passed because only the selectors and ids are checked.
        instance->param(name).numbers = {static_cast<double>(option)};
        OFX::InstanceChangedArgs args;
        args.reason = OFX::changeReasonFromString(reason);
        (void)context->changed_param(State{}, args, name);
    }

    TempDir dir;
    // User data goes to the temporary directory, and the test-mode variable is removed for the
    // fixture's lifetime.
    ScopedEnv local{"KORVELL_USER_LOCAL", dir.str()};
    ScopedEnv no_test_mode{"KORVELL_TEST_MODE_PROFILES", std::nullopt};
    // The database root lies under the temporary directory and ends in "container", the same name
    // the User is given in make.
    std::string root = dir / "korvell/container";
    InProcessDescriptor d;
    std::unique_ptr<InProcessInstance> instance;
    std::shared_ptr<platform::User> user;
    std::unique_ptr<ofx::InputContext> context;
};

TEST_F(CameraSelectors, EmptyDatabaseOffersOnlySelect) {
    make("camera", "", "", "");
    // With no vendors every list holds just "Select...". Only the vendor selector is enabled, and
    // the download button is left visible.
    for (const char* name : {"inputVendor", "inputModel", "inputFormat"}) EXPECT_EQ(options(name), strings{"Select..."});
    EXPECT_EQ(enabled("inputVendor"), 1);
    EXPECT_EQ(enabled("inputModel"), 0);
    EXPECT_EQ(enabled("inputFormat"), 0);
    EXPECT_EQ(secret("cameraDownloadButton"), 0) << "the download button shows";
}

TEST_F(CameraSelectors, StoredIdsSelectTheirEntries) {
    fill_cameras();
    make("camera", "arri", "alexa", "identity");
    // Once an entry is selected, the first option reads "Deselect" instead of "Select...", and
    // index 1 is the stored entry.
    EXPECT_EQ(options("inputVendor"), (strings{"Deselect", "ARRI", "Sony"}));
    EXPECT_EQ(options("inputModel"), (strings{"Deselect", "Alexa", "Alexa Mini"}));
    EXPECT_EQ(options("inputFormat"), (strings{"Deselect", "Identity", "LogC"}));
    for (const char* name : {"inputVendor", "inputModel", "inputFormat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(instance->int_value(name), 1);
        EXPECT_EQ(enabled(name), 1);
    }
    // With the database filled the download button is secret, unlike in
    // EmptyDatabaseOffersOnlySelect.
    EXPECT_EQ(secret("cameraDownloadButton"), 1);
}

TEST_F(CameraSelectors, UnlistedStoredIdLeavesSelectAndKeepsTheId) {
    fill_cameras();
    make("camera", "canon", "", "");
    EXPECT_EQ(options("inputVendor"), (strings{"Select...", "ARRI", "Sony"}));
    EXPECT_EQ(instance->int_value("inputVendor"), 0);
    // The model selector is enabled because a vendor id is stored, even though "canon" is not
    // listed; the format selector needs a model id.
    EXPECT_EQ(enabled("inputModel"), 1) << "a vendor id is stored";
    EXPECT_EQ(enabled("inputFormat"), 0);
    EXPECT_EQ(ids(), (strings{"canon", "", ""}));
}

TEST_F(CameraSelectors, ChoosingStoresTheIdsAndTheFirstEntriesBelow) {
    fill_cameras();
    make("camera", "", "", "");
    // Index 1 is ARRI, and the ids below fill with the first entries: alexa and identity.
    choose("inputVendor", 1);
    EXPECT_EQ(ids(), (strings{"arri", "alexa", "identity"}));
    EXPECT_EQ(instance->int_value("inputModel"), 1) << "the selectors follow";
    // Index 2 is the Alexa Mini, which has no profiles, so the format id is left empty.
    choose("inputModel", 2);
    EXPECT_EQ(ids(), (strings{"arri", "mini", ""})) << "the Alexa Mini has no camera profile";
    choose("inputModel", 1);
    // Returning to the Alexa restores its profiles; index 2 is then LogC.
    choose("inputFormat", 2);
    EXPECT_EQ(ids(), (strings{"arri", "alexa", "log_c"}));
    // Index 0 is "Deselect" and clears all three ids; the vendor list then leads with "Select..."
    // again.
    choose("inputVendor", 0);
    EXPECT_EQ(ids(), (strings{"", "", ""})) << "Deselect empties the ids";
    EXPECT_EQ(options("inputVendor").front(), "Select...");
}

TEST_F(CameraSelectors, OnlyUserEditsChoose) {
    fill_cameras();
    make("camera", "", "", "");
    // A plugin edit is ignored by the selectors, so no id is stored.
    choose("inputVendor", 1, kOfxChangePluginEdited);
    EXPECT_EQ(ids(), (strings{"", "", ""}));
}

TEST_F(CameraSelectors, AnotherSourceResetsTheSelectorsAndKeepsTheIds) {
    fill_cameras();
    make("camera", "arri", "alexa", "identity");
    // Leaving the camera source empties and disables the three selectors. The stored ids are kept,
    // so returning to the camera source can select them again.
    instance->param("inputSource").text = "rec_709_g22";
    (void)context->changed_param(State{}, OFX::InstanceChangedArgs{}, "inputSource");
    for (const char* name : {"inputVendor", "inputModel", "inputFormat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(options(name), strings{"Select..."});
        EXPECT_EQ(enabled(name), 0);
    }
    EXPECT_EQ(secret("cameraDownloadButton"), 1);
    EXPECT_EQ(ids(), (strings{"arri", "alexa", "identity"}));
}

TEST_F(CameraSelectors, RefreshListsWhatTheDownloadBrought) {
    make("camera", "", "", "");
    ASSERT_EQ(options("inputVendor"), strings{"Select..."});
    fill_cameras();
    (void)context->refresh_profiles(State{}, OFX::InstanceChangedArgs{}, "cameraDownloadButton");
    EXPECT_EQ(options("inputVendor"), (strings{"Select...", "ARRI", "Sony"}));
    EXPECT_EQ(secret("cameraDownloadButton"), 1);
}

TEST_F(CameraSelectors, ChosenCameraProfileIsResolved) {
    fill_cameras();
    auto& panel = make("camera", "arri", "alexa", "identity");
    State given;
    given.film.compression_enabled = true;
    const State s = panel.update_state(given, 0);
    // The stored ids resolve to the identity profile, whose file exists, so the space is a camera
    // space.
    EXPECT_EQ(s.input.space.type, KRVL_Camera);
    EXPECT_EQ(s.input.camera.profile.id, "identity");
    EXPECT_EQ(s.input.camera.profile.local_path, "/LUTs/camera/identity.clut");
    EXPECT_TRUE(s.input.camera.profile.is_exist);
    EXPECT_FALSE(s.film.compression_enabled) << "a camera profile replaces the film compression";

    // Clearing only the format id is enough to lose the profile, and film compression comes back
    // on.
    instance->param("inputFormatId").text = "";
    const State none = panel.update_state(s, 0);
    EXPECT_FALSE(none.input.camera.profile.is_exist);
    EXPECT_TRUE(none.film.compression_enabled);
}

} // namespace
} // namespace korvell::test
