// The film profile panel: its pages and parameters, the profile selector filled from the
// user's film database, and the film and developer records it writes, through the module with
// every panel.
#include "ofx/contexts/FilmProfileContext.h"
#include "platform/film/ProfileStorage.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/ofx/contexts/PanelTest.h"
#include "tests/ofx/plugin/HelperStandIns.h"
#include "tests/platform/support/ProfileFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvell::test {
namespace {

using strings = std::vector<std::string>;

// Tests below expect this id to be the selector's default and a fresh instance's value whenever
// the database holds it, and an empty default when it does not.
constexpr const char* default_film = "kodak-vision3-250d";
/// The developer sliders step by the single-precision 0.1 widened to double.
constexpr double step = static_cast<double>(0.1f);

/// The user's film database: the fixture set's "one" and "three", with or without the
/// plug-in's default film (stored on the file of "three").
void fill_film_database(const std::string& root, bool with_default) {
    (void)write_profile_fixture_set(root);
    // Without the default film the database holds only the fixture set, so the selector has no
    // default (see DatabaseWithoutTheDefaultFilmSelectsNothing).
    if (!with_default) return;
    platform::film::ProfileStorage films(root, false);
    // A true result from update_profile makes the helper throw, so a broken fixture stops the test
    // before any assertion. The record points at three.mlut, so the default film and "three" share
    // one LUT file.
    if (films.update_profile(film_record(default_film, 1, true, "/LUTs/film/three.mlut"), false))
        throw std::runtime_error("cannot add the default film");
}

// Fixture over the module with every panel. The helpers read the selector's instance-level
// properties, since its option list exists only per instance.
class FilmProfilePanel : public PanelTest {
protected:
    // Display captions, in the same order as option_ids(): entry i of one belongs to entry i of
    // the other.
    strings options() { return instance_props("profileList").strings(kOfxParamPropChoiceOption); }
    // The ids the selector's values use on this host, in storage order.
    strings option_ids() { return instance_props("profileList").strings(kOfxParamPropChoiceEnum); }
    /// Whether the OpenFX layer's log of the module has a line with `text`.
    bool logged(const std::string& text) {
        // The log is read from the host's directory. A missing file leaves the stream failed, the
        // loop reads nothing and the result is false.
        std::ifstream log(host.dir() / "ofx.log");
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// Describe-time checks of the Film page. Children are compared as a whole ordered list. The
// selector is described with no options, because the options are filled per instance. The download
// button is hidden and the switch defaults to on.
TEST_F(FilmProfilePanel, FilmPage) {
    expect_page(props("profilesGroup"), "Film", "Film", "Film", "Korvell Film Profiles");
    EXPECT_EQ(children("profilesGroup"), (strings{"profileList", "filmDownloadButton", "indexISO", "profileEnabled"}));
    const auto& list = props("profileList");
    EXPECT_EQ(described().find("profileList")->type, kOfxParamTypeStrChoice);
    EXPECT_EQ(list.string_value(kOfxParamPropHint), "Choose Film Profile");
    EXPECT_TRUE(list.strings(kOfxParamPropChoiceOption).empty()) << "options come per instance";
    EXPECT_EQ(list.int_value(kOfxParamPropAnimates), 0);
    const auto& button = props("filmDownloadButton");
    EXPECT_EQ(button.string_value(kOfxPropLabel), "Download Profiles");
    // Hidden at describe time; the instance tests show it only while the database is empty.
    EXPECT_EQ(button.int_value(kOfxParamPropSecret), 1);
    // Push/pull runs from -2 to 2 Ev, defaults to 0 and steps by 0.01.
    expect_double_param(props("indexISO"),
                        {"indexISO", "Push/Pull (Ev)", "Apply Film Pull/Push Correction", 0, -2, 2, 0.01});
    expect_switch(props("profileEnabled"), "Enabled", true);
}

// Describe-time checks of the developer page: four sliders and a switch, in this order.
TEST_F(FilmProfilePanel, DeveloperPage) {
    expect_page(props("developerGroup"), "Film Developer", "Developer", "Film Developer Preparation",
                "Film Developer Preparation");
    EXPECT_EQ(children("developerGroup"), (strings{"developerContrastGain", "developerContrastBase",
                                                   "developerContrastColor", "developerColorBoost",
                                                   "developerEnabled"}));
    // Each row holds name, label, hint, default, minimum, maximum and step. All four step by
    // `step`, and only Color Separation defaults to its maximum of 100.
    const double_param rows[] = {
        {"developerContrastGain", "Contrast Boost", "Contrast Boost", 0, -100, 100, step},
        {"developerContrastBase", "Gamma Correction", "Gamma Correction", 0, -50, 50, step},
        {"developerContrastColor", "Color Separation", "Color Separation", 100, 0, 100, step},
        {"developerColorBoost", "Color Boost", "Color Boost", 0, -100, 100, step},
    };
    for (const auto& row : rows) expect_double_param(props(row.name), row);
    // Off by default, unlike the film switch on the Film page.
    expect_switch(props("developerEnabled"), "Enabled", false);
}

// Builds the context alone from the given feature words and checks which parameters it defines.
// Both handles are null, so there is no host and no instance.
TEST(FilmProfileContext, FeatureWordsDecideDeveloperPageAndSwitches) {
    struct row {
        const char* name;
        std::uint32_t word1, word2;
        bool developer;
        int profile_default, developer_default;
    };
    // Reading the table: the developer page appears only with 0x80008 in word 1. Its switch
    // defaults on only when word 2 is 0x80000; 0x8 in word 2 leaves it at 0. The value -1 marks
    // rows where it is not checked.
    const row rows[] = {
        {"film profile alone", 0x8, 0, false, 1, -1},
        {"with developer", 0x80008, 0, true, 1, 0},
        {"developer on by word 2", 0x80008, 0x80000, true, 1, 1},
        {"film bit in word 2", 0x80008, 0x8, true, 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh descriptor per row keeps one row's parameters out of the next.
        InProcessDescriptor d;
        ofx::FilmProfileContext(static_cast<std::int32_t>(r.word1), static_cast<std::int32_t>(r.word2), nullptr,
                                nullptr)
            .define_params(d.desc(), OFX::eContextFilter);
        EXPECT_EQ(d.params().find("developerGroup") != nullptr, r.developer);
        EXPECT_EQ(d.params().find("developerContrastGain") != nullptr, r.developer);
        // The film switch defaults to 1 in every row, whatever the words.
        EXPECT_EQ(d.props("profileEnabled").int_value(kOfxParamPropDefault), r.profile_default);
        if (r.developer) {
            EXPECT_EQ(d.props("developerEnabled").int_value(kOfxParamPropDefault), r.developer_default);
        }
    }
}

// With nothing written under user_root(), the selector holds only the "update_profiles"
// invitation, greyed out, and the download button shows.
TEST_F(FilmProfilePanel, EmptyDatabaseOffersOnlyAnUpdate) {
    EXPECT_EQ(option_ids(), strings{"update_profiles"});
    EXPECT_EQ(options(), strings{"Update Profiles"});
    const auto& list = instance_props("profileList");
    EXPECT_EQ(list.string_value(kOfxParamPropDefault), "update_profiles");
    EXPECT_EQ(list.string_value(kOfxParamPropHint), "Check updates to download profiles");
    EXPECT_EQ(list.int_value(kOfxParamPropEnabled), 0);
    EXPECT_EQ(instance_props("filmDownloadButton").int_value(kOfxParamPropSecret), 0) << "the button shows";
    // The logged path is user_root() followed by /LUTs/film.
    EXPECT_TRUE(logged("Profiles db is empty: user container path: " + user_root() + "/LUTs/film"));
}

// Two refreshes of an empty database still leave one option, so each fill replaces the list rather
// than adding to it.
TEST_F(FilmProfilePanel, EveryFillOnAnEmptyDatabaseLeavesOneInvitation) {
    ASSERT_EQ(option_ids(), strings{"update_profiles"});
    ASSERT_TRUE(set("filmDownloadButton", ""));
    ASSERT_TRUE(set("filmDownloadButton", ""));
    EXPECT_EQ(option_ids(), strings{"update_profiles"});
    EXPECT_EQ(options(), strings{"Update Profiles"});
}

TEST_F(FilmProfilePanel, DatabaseWithTheDefaultFilm) {
    fill_film_database(user_root(), true);
    EXPECT_EQ(option_ids(), (strings{default_film, "one", "three"})) << "in the storage's order";
    // Fixture captions are "Caption of " followed by the id.
    EXPECT_EQ(options(), (strings{std::string("Caption of ") + default_film, "Caption of one", "Caption of three"}));
    const auto& list = instance_props("profileList");
    EXPECT_EQ(list.string_value(kOfxParamPropDefault), default_film);
    EXPECT_EQ(list.int_value(kOfxParamPropEnabled), 1);
    // On this host the value is the id; on an OpenFX 1.4 host it is the option index (see
    // SelectorByOptionIndex).
    EXPECT_EQ(instance().param_value("profileList"), default_film) << "a fresh instance shows the default film";
    EXPECT_EQ(instance_props("filmDownloadButton").int_value(kOfxParamPropSecret), 1);

    // Without any parameter being set, the State already names the default film, the file it was
    // stored on and the database root.
    const auto& profile = state_at().film.profile;
    EXPECT_EQ(profile.id, default_film);
    EXPECT_EQ(profile.local_path, "/LUTs/film/three.mlut");
    EXPECT_EQ(profile.storage_dir_path, user_root());
    EXPECT_TRUE(profile.is_exist);
}

TEST_F(FilmProfilePanel, DatabaseWithoutTheDefaultFilmSelectsNothing) {
    fill_film_database(user_root(), false);
    EXPECT_EQ(option_ids(), (strings{"one", "three"}));
    // With no default film, the default is the empty string. The instance's value is then empty,
    // and the resolved profile has no id and is not marked as existing.
    EXPECT_EQ(instance_props("profileList").string_value(kOfxParamPropDefault), "");
    EXPECT_EQ(instance().param_value("profileList"), "");
    const auto& profile = state_at().film.profile;
    EXPECT_EQ(profile.id, "");
    EXPECT_FALSE(profile.is_exist);
}

// The database is written after the instance was made; only the download button's change makes the
// panel list it.
TEST_F(FilmProfilePanel, RefreshAfterADownloadListsTheProfiles) {
    ASSERT_EQ(option_ids(), strings{"update_profiles"});
    fill_film_database(user_root(), true);
    ASSERT_TRUE(set("filmDownloadButton", ""));
    EXPECT_EQ(option_ids(), (strings{default_film, "one", "three"}));
    const auto& list = instance_props("profileList");
    EXPECT_EQ(list.int_value(kOfxParamPropEnabled), 1);
    EXPECT_EQ(list.string_value(kOfxParamPropHint), "Choose Film Profile") << "the invitation's hint is gone";
    EXPECT_EQ(instance_props("filmDownloadButton").int_value(kOfxParamPropSecret), 1);
    EXPECT_EQ(instance().param_value("profileList"), default_film);
}

// Choosing "one" resolves its own file, while the selector's default stays the default film.
TEST_F(FilmProfilePanel, ChosenProfileIsResolved) {
    fill_film_database(user_root(), true);
    ASSERT_TRUE(set("profileList", "one"));
    const auto& profile = state_at().film.profile;
    EXPECT_EQ(profile.id, "one");
    EXPECT_EQ(profile.local_path, "/LUTs/film/one.mlut");
    EXPECT_TRUE(profile.is_exist);
    EXPECT_EQ(instance_props("profileList").string_value(kOfxParamPropDefault), default_film)
        << "a change keeps the default film as the default";
}

// All seven values are set, then read back from the State at time 7. Contrast Base maps to
// midtone_point and Contrast Color to color_contrast.
TEST_F(FilmProfilePanel, ParametersDriveFilmAndDeveloper) {
    ASSERT_TRUE(set_all({
        {"indexISO", "-1.25"},
        {"profileEnabled", "false"},
        {"developerContrastGain", "-40"},
        {"developerContrastBase", "12.5"},
        {"developerContrastColor", "30"},
        {"developerColorBoost", "55"},
        {"developerEnabled", "true"},
    }));
    const State s = state_at(7);
    // Exact float equality holds because -1.25, 12.5 and the integers are exact in float.
    EXPECT_EQ(s.film.iso_index, -1.25f);
    EXPECT_FALSE(s.film.enabled);
    const auto& d = s.input.developer;
    EXPECT_EQ(d.contrast.value, -40.0f);
    EXPECT_EQ(d.midtone_point.value, 12.5f);
    EXPECT_EQ(d.color_contrast.value, 30.0f);
    EXPECT_EQ(d.color_boost.value, 55.0f);
    EXPECT_TRUE(d.enabled);
}

// The developer switch is turned on first, so the global button has something of its own to switch
// off; the film switch is on by default.
TEST_F(FilmProfilePanel, DisableAllToolsSwitchesFilmAndDeveloperOff) {
    ASSERT_TRUE(set("developerEnabled", "true"));
    ASSERT_EQ(instance().instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    // Both the parameter values and the State change, so the switches themselves are rewritten.
    EXPECT_EQ(instance().param_value("profileEnabled"), "false");
    EXPECT_EQ(instance().param_value("developerEnabled"), "false");
    const State s = state_at();
    EXPECT_FALSE(s.film.enabled);
    EXPECT_FALSE(s.input.developer.enabled);
}

// With null descriptor and instance handles there are no parameters to read. update_state returns
// film and developer records equal to those passed in, even non-default ones such as a disabled
// film and id "kept".
TEST(FilmProfileContext, WithoutParametersNothingIsWritten) {
    ofx::FilmProfileContext context(0x80008, 0, nullptr, nullptr);
    State given;
    given.film.enabled = false;
    given.film.profile.id = "kept";
    given.input.developer.contrast.value = 3;
    const State s = context.update_state(given, 0);
    EXPECT_EQ(s.film, given.film);
    EXPECT_EQ(s.input.developer, given.input.developer);
}

// Renders the same card with the film off, then with "three" on. Both ends of the ramp are
// compared in each colour channel.
TEST_F(FilmProfilePanel, RenderWithAnInvertingProfileTurnsTheRampRound) {
    fill_film_database(user_root(), true);
    const Frame card = panel_card();
    ASSERT_TRUE(set("profileEnabled", "false"));
    const Frame before = render(card);
    ASSERT_TRUE(set("profileEnabled", "true"));
    ASSERT_TRUE(set("profileList", "three")); // its normal-exposure LUT inverts every channel
    const Frame after = render(card);
    write_panel_picture("film_profile_before", before);
    write_panel_picture("film_profile_after", after);
    ASSERT_EQ(after.width, card.width);
    // Blocks are taken from the card's upper half only, four rows in from its edges, over the
    // first and last eighth of the columns.
    const int w = card.width, rows = card.height / 2;
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const float dark_before = block_mean(before, c, 0, w / 8, 4, rows - 4);
        const float light_before = block_mean(before, c, w * 7 / 8, w, 4, rows - 4);
        const float dark_after = block_mean(after, c, 0, w / 8, 4, rows - 4);
        const float light_after = block_mean(after, c, w * 7 / 8, w, 4, rows - 4);
        // Before the change the light end is brighter by more than 0.3; after it, the dark end is
        // brighter by more than 0.3.
        EXPECT_LT(dark_before + 0.3f, light_before);
        EXPECT_GT(dark_after, light_after + 0.3f) << "the dark end of the ramp became the light one";
    }
}

TEST_F(FilmProfilePanel, AfterTheProfileFetcherTheNextRenderReadsTheProfileFileAgain) {
    fill_film_database(user_root(), true);
    // std::filesystem::canonical throws if the bundle path does not exist, ending the test early.
    const auto bundle = std::filesystem::canonical(host.dir().path() / "KorvellTestAllPanels.ofx.bundle");
    install_stand_in(bundle, profile_fetcher);
    const Frame card = panel_card();
    const int w = card.width, rows = card.height / 2;
    // Dark end of the ramp minus its light end, in red: positive while the film inverts.
    const auto turned_round = [&](const Frame& f) {
        return block_mean(f, 0, 0, w / 8, 4, rows - 4) - block_mean(f, 0, w * 7 / 8, w, 4, rows - 4);
    };
    ASSERT_TRUE(set("profileList", "three")); // its normal-exposure LUT inverts every channel
    ASSERT_GT(turned_round(render(card)), 0.3f);

    // The fetcher brings a new file of the same profile: the identity in every slot.
    const bytes identity = identity_lut_png(2);
    // Overwrites three.mlut in place with the same id and the identity LUT in every slot, encoded
    // with the profile key.
    write_mlut_file(user_root() + "/LUTs/film/three.mlut", {{"nsid", "three"}, {"nscaption", "Three"}},
                    {identity, identity, identity}, platform::profile_key());
    EXPECT_GT(turned_round(render(card)), 0.3f) << "the loaded profile is kept while nothing was fetched";

    ASSERT_TRUE(set("filmDownloadButton", ""));
    ASSERT_TRUE(take_stand_in_run(bundle, profile_fetcher).ran);
    // With the identity LUT the dark end stays darker, so the difference turns negative.
    EXPECT_LT(turned_round(render(card)), -0.3f) << "the fetched file is read for the next render";
}

// On an OpenFX 1.4 host profile the selector's value is the option index, written as a string.
TEST(FilmProfileOn14Host, SelectorByOptionIndex) {
    ofx::host::HostOptions options;
    options.profile = ofx::host::HostProfile::openfx_1_4;
    PluginHost host{KORVELL_ALL_PANELS_MODULE, "KorvellTestAllPanels", options};
    // The database goes under the host directory's user folder before the instance is made, so the
    // first fill already sees it.
    fill_film_database(host.dir() / "user/korvell/com.korvell.varmont_breath.v7", true);
    auto instance = host.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr);
    auto& plugin = PluginHost::interaction(*instance);
    EXPECT_EQ(instance->param_value("profileList"), "0") << "the default film is option 0";
    // A default RenderArguments is enough for update_render_state to resolve the selected profile
    // into working_state.
    OFX::RenderArguments args;
    plugin.update_render_state(args);
    EXPECT_EQ(plugin.working_state().film.profile.id, default_film);
    // Index 2 is "three", given the order default film, "one", "three".
    ASSERT_EQ(instance->set_param("profileList", "2"), kOfxStatReplyDefault);
    plugin.update_render_state(args);
    EXPECT_EQ(plugin.working_state().film.profile.id, "three");
}

// The host leaves out paramDeleteAllKeys, yet the instance is made and the selector still works.
TEST(FilmProfileOnAHostWithoutKeyDeletion, InstanceIsMadeAndTheSelectorWorks) {
    ofx::host::HostOptions options;
    options.missing_functions = {"paramDeleteAllKeys"};
    PluginHost host{KORVELL_ALL_PANELS_MODULE, "KorvellTestAllPanels", options};
    fill_film_database(host.dir() / "user/korvell/com.korvell.varmont_breath.v7", true);
    auto instance = host.instance(position_frame(16, 8));
    ASSERT_NE(instance, nullptr) << "the selector has no keys to lose: the instance is still made";
    EXPECT_EQ(instance->param_value("profileList"), default_film);
    ASSERT_EQ(instance->set_param("profileList", "one"), kOfxStatReplyDefault);
    EXPECT_EQ(state_at(PluginHost::interaction(*instance), 0).film.profile.id, "one");
    // The refresh keeps the chosen "one" rather than going back to the default film.
    ASSERT_EQ(instance->set_param("filmDownloadButton", ""), kOfxStatReplyDefault) << "a refresh fills it again";
    EXPECT_EQ(instance->param_value("profileList"), "one");
}

} // namespace
} // namespace korvell::test
