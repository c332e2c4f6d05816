// The print and colour-head panel through the test host: its pages for each feature word, the
// State it writes, the colour-head gang, the print-profile selector over the print database, and
// "Disable All Tools".
#include "platform/print/ProfileStorage.h"
#include "framework/processor/FeatureState.h"
#include "ofx/contexts/FilmPrintContext.h"
#include "tests/ofx/contexts/LinkedPanelTest.h"
#include "tests/platform/support/ProfileFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace korvell::test {
namespace {

// Name under which the host loads KORVELL_PLUGIN_MODULE for the tests that use this build.
constexpr const char* module_name = "KorvellVarmontBreathOpenCL_x86_64_v7";

// Children of the print page in the order they are declared.
const std::vector<std::string> print_page = {"printCorrectionExposure",     "printCorrectionContrast",
                                             "printCorrectionColorDensity", "printCorrectionSaturation",
                                             "printCorrectionFilmEmulation", "printCorrectionEnabled"};
// The profile selector and its three companions; when present they are listed ahead of the print
// page's own children, as the 0x60 row of FeatureWordSelectsPagesAndSelector shows.
const std::vector<std::string> selector_and_companions = {"printProfileList", "printDownloadButton", "printIndexISO",
                                                          "printProfileHash"};
// Children of the colour-head page, with the gang switch after the three filters and the enable
// switch last.
const std::vector<std::string> color_head_page = {
    "slideColorHeadYellow", "slideColorHeadMagenta", "slideColorHeadCyan",        "colorHeadGang",
    "colorHeadShadowsHue",  "colorHeadMidtonesHue",  "colorHeadHighlightsHue", "colorHeadPreserveExposure",
    "colorHeadImpact",      "colorHeadEnabled"};

// a is taken by value and returned with b appended after it, so neither argument is modified.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FilmPrint : public ::testing::Test {
protected:
    // Every test gets its own host loaded with this build's module.
    PluginHost t{KORVELL_PLUGIN_MODULE, module_name};
};

TEST_F(FilmPrint, ThisBuildHasBothPagesWithoutTheProfileSelector) {
    ASSERT_TRUE(t.describe());
    const auto& params = described_params(t);
    EXPECT_EQ(page_children(params, "printCorrectionGroup"), print_page);
    EXPECT_EQ(page_children(params, "colorHeadGroup"), color_head_page);
    // In this build none of the selector's parameters is declared at all, so find returns nullptr
    // for each.
    for (const auto& name : selector_and_companions) EXPECT_EQ(params.find(name), nullptr) << name;

    const auto& print = *params.find("printCorrectionGroup")->props;
    EXPECT_EQ(print.string_value(kOfxPropLabel), "Print");
    EXPECT_EQ(print.string_value(kOfxParamPropHint), "Print Options");
    const auto& head = *params.find("colorHeadGroup")->props;
    EXPECT_EQ(head.string_value(kOfxPropLabel), "Color Head");
    EXPECT_EQ(head.string_value(kOfxPropShortLabel), "YMC CH");
    EXPECT_EQ(head.string_value(kOfxPropLongLabel), "Color Head");
    EXPECT_EQ(head.string_value(kOfxParamPropHint), "YMC Color Head");

    // Each row gives a slider's name, label, hint and the four numbers expect_slider checks
    // against the description.
    const SliderSpec sliders[] = {
        {"printCorrectionExposure", "Exposure (Ev)", "Apply film positive slide Exposure correction", 0, -3, 3, 0.01},
        {"printCorrectionContrast", "Tonal Contrast", "Apply film positive slide Contrast correction", 0, -50, 50, 1},
        {"printCorrectionColorDensity", "Color Density", "Apply film positive slide Color Density correction", 0,
         -100, 100, 1},
        {"printCorrectionSaturation", "Saturation", "Apply film saturation correction", 100, 0, 100, 1},
        {"slideColorHeadYellow", "Yellow - Blue", "Apply Yellow Filter", 0, -50, 50, 1},
        {"slideColorHeadMagenta", "Magenta - Green", "Apply Magenta Filter", 0, -50, 50, 1},
        {"slideColorHeadCyan", "Cyan - Red", "Apply Cyan Filter", 0, -50, 50, 1},
        {"colorHeadShadowsHue", "Shadows Tone", "Shadow Tone", 0, -100, 100, 1},
        {"colorHeadMidtonesHue", "Midtones Tone", "Midtones Tone", 0, -100, 100, 1},
        {"colorHeadHighlightsHue", "Highlights Tone", "Highlight Tone", 0, -100, 100, 1},
        {"colorHeadPreserveExposure", "Preserve Exposure", "Preserve Exposure", 100, 0, 100, 1},
        {"colorHeadImpact", "Impact", "CH Impact", 100, 0, 100, 1},
    };
    for (const auto& s : sliders) expect_slider(params, s);

    struct toggle {
        const char* name;
        const char* label;
        const char* long_label;
        int value;
        int animates;
    };
    // Only colorHeadEnabled animates; the other three switches are declared non-animating.
    const toggle toggles[] = {
        {"printCorrectionFilmEmulation", "Analogue Range Limiter", "Analogue Range Limiter", 0, 0},
        {"printCorrectionEnabled", "Enabled", "Enabled", 1, 0},
        {"colorHeadGang", "Gang", "Gang Filters", 0, 0},
        // This build's word 2 has the colour-head bit; the switch keeps the host's animation.
        {"colorHeadEnabled", "Enabled", "Enable Color Head", 1, 1},
    };
    for (const auto& s : toggles) {
        SCOPED_TRACE(s.name);
        const auto& p = *params.find(s.name)->props;
        EXPECT_EQ(p.string_value(kOfxPropLabel), s.label);
        EXPECT_EQ(p.string_value(kOfxPropLongLabel), s.long_label);
        EXPECT_EQ(p.int_value(kOfxParamPropDefault), s.value);
        EXPECT_EQ(p.int_value(kOfxParamPropAnimates), s.animates);
        // Every switch re-evaluates the effect when it changes.
        EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
    }
}

TEST(FilmPrintDescription, FeatureWordSelectsPagesAndSelector) {
    struct row {
        const char* name;
        std::int32_t word1;
        std::vector<std::string> print;
        std::vector<std::string> color_head;
    };
    // Rows pass only feature word 1, with word 2 at 0: 0x20 gives the print page, 0x80 the colour
    // head, 0x4000 both, and 0x60 adds the selector ahead of the print children, while 0x40 alone
    // declares nothing.
    const row rows[] = {
        {"print bit", 0x20, print_page, {}},
        {"colour-head bit", 0x80, {}, color_head_page},
        {"film breath brings both", 0x4000, print_page, color_head_page},
        {"print with the profile selector", 0x60, joined(selector_and_companions, print_page), {}},
        {"the selector bit without a print page declares nothing", 0x40, {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // describe_panel describes a FilmPrintContext built from the two words and returns an
        // owner of its parameter table.
        const auto described = describe_panel<ofx::FilmPrintContext>(r.word1, 0);
        const auto& params = described->params();
        // A group exists exactly when its expected list is non-empty, and page_children of an
        // absent group must then compare equal to an empty list.
        EXPECT_EQ(params.find("printCorrectionGroup") != nullptr, !r.print.empty());
        EXPECT_EQ(params.find("colorHeadGroup") != nullptr, !r.color_head.empty());
        EXPECT_EQ(page_children(params, "printCorrectionGroup"), r.print);
        EXPECT_EQ(page_children(params, "colorHeadGroup"), r.color_head);
    }
}

TEST(FilmPrintDescription, SelectorCompanions) {
    // 0x60 is the word 1 whose row above brings the selector with the print page.
    const auto described = describe_panel<ofx::FilmPrintContext>(0x60, 0);
    const auto& params = described->params();
    const auto& list = *params.find("printProfileList");
    EXPECT_EQ(list.type, kOfxParamTypeStrChoice);
    EXPECT_EQ(list.props->string_value(kOfxPropLabel), "Profile");
    EXPECT_EQ(list.props->string_value(kOfxParamPropHint), "Choose Print Profile");
    // The selector has no options at description; the PrintProfiles tests show each instance
    // filling them from the database.
    EXPECT_TRUE(list.props->strings(kOfxParamPropChoiceOption).empty());
    const auto& button = *params.find("printDownloadButton");
    EXPECT_EQ(button.type, kOfxParamTypePushButton);
    EXPECT_EQ(button.props->string_value(kOfxPropLabel), "Download Profiles");
    // The download button starts hidden; an instance over an empty database shows it.
    EXPECT_EQ(button.props->int_value(kOfxParamPropSecret), 1);
    // Target White spans -2 to 2 in steps of 0.01.
    const auto& white = *params.find("printIndexISO")->props;
    EXPECT_EQ(white.string_value(kOfxPropLabel), "Target White");
    EXPECT_DOUBLE_EQ(white.double_value(kOfxParamPropMin), -2);
    EXPECT_DOUBLE_EQ(white.double_value(kOfxParamPropMax), 2);
    EXPECT_DOUBLE_EQ(white.double_value(kOfxParamPropIncrement), 0.01);
    // The hash is a hidden, non-animating integer that starts at 0.
    const auto& hash = *params.find("printProfileHash");
    EXPECT_EQ(hash.type, kOfxParamTypeInteger);
    EXPECT_EQ(hash.props->string_value(kOfxPropLabel), "Current Print Hash");
    EXPECT_EQ(hash.props->int_value(kOfxParamPropSecret), 1);
    EXPECT_EQ(hash.props->int_value(kOfxParamPropAnimates), 0);
    EXPECT_EQ(hash.props->int_value(kOfxParamPropDefault), 0);
}

TEST(FilmPrintDescription, ColorHeadEnableDefaultFollowsFeatureWord2) {
    // Describes with word 1 of 0x80, so the colour-head page exists, and returns the enable
    // switch's default for the given word 2.
    const auto enabled_default = [](std::int32_t word2) {
        return describe_panel<ofx::FilmPrintContext>(0x80, word2)
            ->params().find("colorHeadEnabled")->props->int_value(kOfxParamPropDefault);
    };
    EXPECT_EQ(enabled_default(0x80), 1);
    // 0x30c000 has no 0x80 bit, unlike the word 2 of 0x80 above, and its switch defaults to off.
    EXPECT_EQ(enabled_default(0x30c000), 0);
    // The print switch takes no bit: on, as the record.
    EXPECT_EQ(describe_panel<ofx::FilmPrintContext>(0x20, 0)
                  ->params().find("printCorrectionEnabled")->props->int_value(kOfxParamPropDefault),
              1);
}

TEST_F(FilmPrint, StateOfEachParameter) {
    struct row {
        const char* name;
        const char* value;
        // Each row reads one field of the print record; flag turns booleans into 1 or 0 so every
        // row compares as a float.
        std::function<float(const states::Print&)> field;
        float expected;
    };
    const auto flag = [](bool b) { return b ? 1.f : 0.f; };
    const row rows[] = {
        {"printCorrectionExposure", "1.25", [](const auto& p) { return p.exposure; }, 1.25f},
        {"printCorrectionContrast", "-20", [](const auto& p) { return p.tonal_contrast.value; }, -20},
        {"printCorrectionColorDensity", "35", [](const auto& p) { return p.color_density.value; }, 35},
        {"printCorrectionSaturation", "60", [](const auto& p) { return p.saturation.value; }, 60},
        {"printCorrectionFilmEmulation", "true", [&](const auto& p) { return flag(p.print_film_emulation); }, 1},
        {"printCorrectionEnabled", "false", [&](const auto& p) { return flag(p.enabled); }, 0},
        {"slideColorHeadYellow", "12", [](const auto& p) { return p.color_head.yellow.value; }, 12},
        {"slideColorHeadMagenta", "-7", [](const auto& p) { return p.color_head.magenta.value; }, -7},
        {"slideColorHeadCyan", "30", [](const auto& p) { return p.color_head.cyan.value; }, 30},
        {"colorHeadGang", "true", [&](const auto& p) { return flag(p.color_head.colors_gang); }, 1},
        {"colorHeadShadowsHue", "-50", [](const auto& p) { return p.toning.shadows.value; }, -50},
        {"colorHeadMidtonesHue", "40", [](const auto& p) { return p.toning.midtones.value; }, 40},
        {"colorHeadHighlightsHue", "90", [](const auto& p) { return p.toning.highlights.value; }, 90},
        {"colorHeadPreserveExposure", "25", [](const auto& p) { return p.color_head.preserve_exposure.value; }, 25},
        {"colorHeadImpact", "45", [](const auto& p) { return p.color_head.blending.opacity.value; }, 45},
        {"colorHeadEnabled", "false", [&](const auto& p) { return flag(p.color_head.enabled); }, 0},
        {"colorHeadEnabled", "false", [&](const auto& p) { return flag(p.toning.enabled); }, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " = " + r.value);
        // A fresh instance per row, restored with only that one parameter, so no row sees another
        // row's value.
        auto instance = restored_instance(t, {{r.name, r.value}});
        ASSERT_NE(instance, nullptr);
        const states::Print print = PluginHost::interaction(*instance).current_render_state().print_options;
        EXPECT_FLOAT_EQ(r.field(print), r.expected);
    }
    // With the defaults the colour head and its toning are on (this build's word 2).
    auto instance = restored_instance(t, {});
    ASSERT_NE(instance, nullptr);
    const State state = PluginHost::interaction(*instance).current_render_state();
    EXPECT_TRUE(state.print_options.color_head.enabled);
    EXPECT_TRUE(state.print_options.toning.enabled);
}

TEST_F(FilmPrint, DefaultsAreWhatTheChainsExpectOfThisBuild) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    const states::Print got = PluginHost::interaction(*instance).current_render_state().print_options;
    // processor::build_state supplies this build's default State; fields are compared one by one,
    // and of toning only the shadows are checked.
    const states::Print expected = processor::build_state().print_options;
    EXPECT_EQ(got.color_head, expected.color_head);
    EXPECT_EQ(got.enabled, expected.enabled);
    EXPECT_EQ(got.exposure, expected.exposure);
    EXPECT_EQ(got.tonal_contrast, expected.tonal_contrast);
    EXPECT_EQ(got.color_density, expected.color_density);
    EXPECT_EQ(got.saturation, expected.saturation);
    EXPECT_EQ(got.print_film_emulation, expected.print_film_emulation);
    EXPECT_EQ(got.toning.shadows, expected.toning.shadows);
}

// While the gang is on, moving one filter sets all three; the reset when turning it on happens
// only for a user edit.
TEST_F(FilmPrint, ColorHeadGang) {
    auto instance = restored_instance(t, {{"slideColorHeadYellow", "10"},
                                          {"slideColorHeadMagenta", "-5"},
                                          {"slideColorHeadCyan", "3"}});
    ASSERT_NE(instance, nullptr);
    const auto filters = [&] {
        return std::vector<std::string>{instance->param_value("slideColorHeadYellow"),
                                        instance->param_value("slideColorHeadMagenta"),
                                        instance->param_value("slideColorHeadCyan")};
    };
    using F = std::vector<std::string>;
    // Gang off: each filter moves alone.
    ASSERT_EQ(instance->set_param("slideColorHeadYellow", "20"), kOfxStatReplyDefault);
    EXPECT_EQ(filters(), (F{"20", "-5", "3"}));
    // Gang on by another reason changes nothing.
    instance->effect().params.find("colorHeadGang")->numbers = {1};
    ASSERT_EQ(instance->instance_changed("colorHeadGang", kOfxTypeParameter, kOfxChangePluginEdited),
              kOfxStatReplyDefault);
    EXPECT_EQ(filters(), (F{"20", "-5", "3"}));
    // Gang on by the user: the three go back to their defaults.
    ASSERT_EQ(instance->set_param("colorHeadGang", "true"), kOfxStatReplyDefault);
    EXPECT_EQ(filters(), (F{"0", "0", "0"}));
    const struct {
        const char* moved;
        const char* value;
    } moves[] = {{"slideColorHeadYellow", "15"}, {"slideColorHeadMagenta", "-8"}, {"slideColorHeadCyan", "4"}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.moved);
        ASSERT_EQ(instance->set_param(m.moved, m.value), kOfxStatReplyDefault);
        // Whichever filter moves, the other two take its value.
        EXPECT_EQ(filters(), (F{m.value, m.value, m.value}));
    }
    // Gang off again: nothing moves, and each filter moves alone once more.
    ASSERT_EQ(instance->set_param("colorHeadGang", "false"), kOfxStatReplyDefault);
    // Turning the gang off keeps the last ganged values; it does not reset them.
    EXPECT_EQ(filters(), (F{"4", "4", "4"}));
    ASSERT_EQ(instance->set_param("slideColorHeadMagenta", "9"), kOfxStatReplyDefault);
    EXPECT_EQ(filters(), (F{"4", "9", "4"}));
}

TEST_F(FilmPrint, DisableAllTools) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    // Both switches are asserted on first, so the checks after the button show a change rather
    // than a default.
    ASSERT_TRUE(plugin.working_state().print_options.enabled);
    ASSERT_TRUE(plugin.working_state().print_options.color_head.enabled);
    ASSERT_EQ(instance->instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    const State state = plugin.working_state();
    EXPECT_FALSE(state.print_options.enabled);
    EXPECT_FALSE(state.print_options.color_head.enabled);
    EXPECT_FALSE(state.print_options.toning.enabled);
    // The parameters themselves must read false, not only the working state.
    EXPECT_EQ(instance->param_value("printCorrectionEnabled"), "false");
    EXPECT_EQ(instance->param_value("colorHeadEnabled"), "false");
}

// A panel without parameters (made without an owner) still writes its switches, as off; the
// sliders it lacks leave their fields.
TEST(FilmPrintWithoutParameters, SwitchesReadOffAndSlidersLeaveTheirFields) {
    // Null owner pointers mean no parameters, whatever the two feature words hold.
    ofx::FilmPrintContext panel(0x30d000, 0x30c080, nullptr, nullptr);
    State given;
    auto& p = given.print_options;
    p.enabled = true;
    p.print_film_emulation = true;
    p.color_head.enabled = true;
    p.toning.enabled = true;
    p.exposure = 1.25f;
    p.color_head.yellow.value = 7;
    const states::Print updated = panel.update_state(given, 0).print_options;
    // Switches that cannot be read come out false even though the given record had them on.
    EXPECT_FALSE(updated.enabled);
    EXPECT_FALSE(updated.print_film_emulation);
    EXPECT_FALSE(updated.color_head.enabled);
    EXPECT_FALSE(updated.toning.enabled);
    // Sliders without parameters keep the given values, here exposure 1.25 and yellow 7.
    EXPECT_FLOAT_EQ(updated.exposure, 1.25f);
    EXPECT_FLOAT_EQ(updated.color_head.yellow.value, 7);
    // disable, given an empty second argument and the button's name, also switches print, colour
    // head and toning off.
    const states::Print disabled = panel.disable(given, {}, "allDisableButton").print_options;
    EXPECT_FALSE(disabled.enabled);
    EXPECT_FALSE(disabled.color_head.enabled);
    EXPECT_FALSE(disabled.toning.enabled);
}

TEST_F(FilmPrint, RenderMovesTheYellowBlueBalance) {
    constexpr int width = 480, height = 270;
    const auto card = card_frame(width, height);
    // Balance is the mean of channel 2 minus the mean of channel 0 over the whole frame.
    const auto balance = [&](const ofx::host::Frame& f) {
        return box_mean(f, 0, 0, width, height, 2) - box_mean(f, 0, 0, width, height, 0);
    };
    std::vector<ofx::host::Frame> frames;
    for (const char* yellow : {"0", "40", "-40"}) {
        // Overscan is switched off for every instance, and each yellow value gets its own instance
        // over the same card.
        auto instance = restored_instance(t, {{"overscanEnabled", "false"}, {"slideColorHeadYellow", yellow}}, card);
        ASSERT_NE(instance, nullptr);
        frames.push_back(rendered(*instance));
        ASSERT_EQ(frames.back().width, width);
    }
    write_strip("color-head", frames);
    // The filter's dye takes blue towards the positive end of the slider.
    EXPECT_GT(balance(frames[1]), balance(frames[0]) + 0.05);
    EXPECT_LT(balance(frames[2]), balance(frames[0]) - 0.05);
}

/// The module with every panel has the print-profile selector, over a print database in the
/// user container that a test fills before it makes an instance.
class PrintProfiles : public ::testing::Test {
protected:
    // The print database lives under the host's working directory, in the user container path the
    // module reads.
    std::string root() const { return t.dir() / "user/korvell/com.korvell.varmont_breath.v7"; }
    /// Stores published print profiles in the user's print database.
    void store(const std::vector<std::string>& ids) {
        // Each stored record must make update_profile return false, or the test stops before an
        // instance exists.
        platform::print::ProfileStorage storage(root(), false);
        // Each profile is stored from film_record with a local path of /LUTs/print/<id>.mlut,
        // which TheChosenProfileReachesTheState checks.
        for (const auto& id : ids)
            ASSERT_FALSE(storage.update_profile(film_record(id, 1, true, "/LUTs/print/" + id + ".mlut"), true));
    }
    std::vector<std::string> option_ids(ofx::host::Instance& instance) {
        // The enum property holds the option ids; the option property holds their captions.
        return instance.effect().params.find("printProfileList")->props->strings(kOfxParamPropChoiceEnum);
    }
    const ofx::host::PropertySet& props(ofx::host::Instance& instance, const std::string& name) {
        return *instance.effect().params.find(name)->props;
    }

    // The host loads the module with every panel, so the selector is always declared here.
    PluginHost t{KORVELL_ALL_PANELS_MODULE, "KorvellTestAllPanels"};
};

TEST_F(PrintProfiles, AnEmptyDatabaseOffersTheBuiltIns) {
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    // With no stored profiles the list holds three built-ins and selects linear, the first.
    EXPECT_EQ(option_ids(*instance), (std::vector<std::string>{"linear", "cineon:film-log", "kodak:endura-glossy:paper"}));
    EXPECT_EQ(props(*instance, "printProfileList").strings(kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Linear", "Cineon Film Log", "Kodak Endura Glossy Paper"}));
    EXPECT_EQ(props(*instance, "printProfileList").string_value(kOfxParamPropDefault), "linear");
    EXPECT_EQ(instance->param_value("printProfileList"), "linear");
    // The download button is shown while the database is empty.
    EXPECT_EQ(props(*instance, "printDownloadButton").int_value(kOfxParamPropSecret), 0) << "nothing to list yet";
    // Target White stays disabled while a built-in is chosen.
    EXPECT_EQ(props(*instance, "printIndexISO").int_value(kOfxParamPropEnabled), 0);
}

TEST_F(PrintProfiles, DatabaseProfilesGoBeforeTheLastBuiltIn) {
    store({"print_b", "print_a"});
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    // Stored as print_b then print_a, they are listed as print_a, print_b, between cineon:film-log
    // and the Kodak paper.
    EXPECT_EQ(option_ids(*instance), (std::vector<std::string>{"linear", "cineon:film-log", "print_a", "print_b",
                                                               "kodak:endura-glossy:paper"}));
    EXPECT_EQ(props(*instance, "printProfileList").strings(kOfxParamPropChoiceOption)[2], "Caption of print_a");
    // Once the database has profiles the download button is hidden again.
    EXPECT_EQ(props(*instance, "printDownloadButton").int_value(kOfxParamPropSecret), 1);
    EXPECT_EQ(instance->param_value("printProfileList"), "linear");
}

TEST_F(PrintProfiles, ChoosingAProfileSetsTargetWhite) {
    store({"print_a"});
    auto instance = t.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->set_param("printIndexISO", "1.5"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("printProfileList", "print_a"), kOfxStatReplyDefault);
    // Choosing a database profile enables Target White and overwrites the 1.5 set just before with
    // the record's own value, 0.
    EXPECT_EQ(props(*instance, "printIndexISO").int_value(kOfxParamPropEnabled), 1);
    EXPECT_EQ(instance->param_value("printIndexISO"), "0") << "reset to the record's target white";
    ASSERT_EQ(instance->set_param("printIndexISO", "1.5"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("printProfileList", "cineon:film-log"), kOfxStatReplyDefault);
    // Returning to a built-in disables Target White but keeps its last value.
    EXPECT_EQ(props(*instance, "printIndexISO").int_value(kOfxParamPropEnabled), 0);
    EXPECT_EQ(instance->param_value("printIndexISO"), "1.5") << "a built-in leaves it alone";
    // The module writes its log to ofx.log in the host's directory, where the change of profile
    // must be recorded.
    std::ifstream log(t.dir() / "ofx.log");
    const std::string logged{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(logged.find("Print Film profile[cineon:film-log] is changed"), std::string::npos);
}

TEST_F(PrintProfiles, TheChosenProfileReachesTheState) {
    store({"print_a"});
    struct row {
        const char* name;
        const char* saved;
        std::string expected_id;
        bool file;
        bool compensate_paper;
        bool cineon;
    };
    // Each row gives the saved choice, the id expected after restore, and whether the profile has
    // a file, compensates paper and uses the Cineon print space.
    const row rows[] = {
        {"database profile", "print_a", "print_a", true, true, false},
        {"cineon built-in", "cineon:film-log", "cineon:film-log", false, true, true},
        {"a profile no longer listed falls back to the first", "gone", "linear", false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto instance = restored_instance(t, {{"printProfileList", r.saved}});
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->param_value("printProfileList"), r.expected_id);
        const State state = PluginHost::interaction(*instance).current_render_state();
        EXPECT_EQ(state.print_options.print_media.profile.id, r.expected_id);
        EXPECT_EQ(state.print_options.print_media.profile.is_exist, r.file);
        EXPECT_EQ(state.film.compensate_paper, r.compensate_paper);
        EXPECT_EQ(state.print_options.cineon_print_space, r.cineon);
        // Only a database profile has a local path to compare.
        if (r.file) {
            EXPECT_EQ(state.print_options.print_media.profile.local_path, "/LUTs/print/print_a.mlut");
        }
    }
}

TEST_F(PrintProfiles, UpdateRefillsTheSelector) {
    auto instance = restored_instance(t, {{"printProfileList", "cineon:film-log"}});
    ASSERT_NE(instance, nullptr);
    // Before the store, only the three built-ins are listed.
    ASSERT_EQ(option_ids(*instance).size(), 3u);
    store({"print_a"});
    // The update button re-reads the database, so print_a stored after the instance was made now
    // appears before the last built-in.
    ASSERT_EQ(instance->instance_changed("updateButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_EQ(option_ids(*instance),
              (std::vector<std::string>{"linear", "cineon:film-log", "print_a", "kodak:endura-glossy:paper"}));
    // The restored choice is still listed, so it is kept rather than reset to linear.
    EXPECT_EQ(instance->param_value("printProfileList"), "cineon:film-log") << "a listed choice stays";
    EXPECT_EQ(props(*instance, "printDownloadButton").int_value(kOfxParamPropSecret), 1);
}

} // namespace
} // namespace korvell::test
