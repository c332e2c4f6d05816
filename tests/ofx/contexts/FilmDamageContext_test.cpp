// The film damage panel: its page, the State it writes for each parameter and for a preset, the
// per-type switches a preset leaves clickable, "Disable All Tools" and renders with specks that
// change from frame to frame, through the test host (build/pictures/panels/film_damage.png: the
// middle of the clean frame, then of two damaged ones, enlarged); in this process the damage
// textures dropped when damage is switched off.
#include "core/states/DamageTypes.h"
#include "framework/damage/patch_cache.h"
#include "framework/damage/patch_repo.h"
#include "gpu/runtime/KernelProgram.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "ofx/contexts/FilmDamageContext.h"
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvell::test {
namespace {

/// The damage type with that id, as the record holds it.
states::PatchState type_of(const State& state, const std::string& id) {
    // This is a linear search by id over a copy of the record's types. An unknown id throws
    // instead of yielding a default type, so a test naming a wrong id errors.
    for (const auto& type : state.film_damage.get_damage_types())
        if (type.id == id) return type;
    throw std::runtime_error("no damage type " + id);
}

/// Changes one damage type of the State's record.
template <class Change>
void change_type(State& state, const std::string& id, Change change) {
    // type_of returns a copy, so the change reaches the record only through set_patch_state.
    states::PatchState type = type_of(state, id);
    change(type);
    state.film_damage.set_patch_state(type);
}

class FilmDamagePanel : public ::testing::Test {
protected:
    /// An instance over a preset file with preset "worn": dust changed and off, hairs renamed
    /// (a type the panel does not know), scratches as by default; the globals changed.
    void SetUp() override {
        // preset_state starts as a default State, so every field not changed here keeps its
        // default.
        change_type(preset_state, "dust", [](states::PatchState& dust) {
            dust.amount.value = 30;
            dust.scale.value = 70;
            dust.negative_balance.value = 15;
            dust.size_balance.value = 25;
            dust.enabled = false;
        });
        change_type(preset_state, "hairs", [](states::PatchState& hairs) {
            hairs.name = "Fluff";
            hairs.amount.value = 90;
        });
        // worn refers into preset_state, so preset_state.film_damage is exactly the record that is
        // written as the preset.
        auto& worn = preset_state.film_damage;
        // The preset holds include and enabled false. The preset test shows that both still come
        // out true.
        worn.include = false;
        worn.enabled = false;
        worn.amount_jitter = false;
        worn.period = 6;
        worn.length = 60;
        worn.freeze = true;
        worn.total_amount.value = -5;
        worn.opacity.value = 75;
        worn.chromaticity.value = 65;
        // Writing happens before the instance is made, so the instance starts with the selector on
        // "worn".
        write_presets<states::FilmDamage>(t, all_panels_bundle, "damage", "dirt", "worn", {{"worn", "Worn", worn}});
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
    State preset_state;
};

// Without a preset file: with one, the default preset gives the sliders it drives their defaults.
TEST(FilmDamagePanelPage, BuiltInDefaults) {
    // A separate host with no preset file, so the defaults described are the built-in ones.
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    ASSERT_TRUE(t.describe());
    // The expected order is the selector, then five parameters for each type in
    // damage_type_presets order, then the globals.
    std::vector<std::string> children{"filmDamageGlobalPresetSelector"};
    std::vector<DescribedParam> params{{"filmDamageGlobalPresetSelector", kOfxParamTypeStrChoice, "Profile", "Profile",
                                        "Profile", "Choose Film Damage Profile"}};
    // Labels and hints are made from each type's name; keep the texts alive for the table.
    std::vector<std::string> texts;
    // The table keeps c_str pointers into texts, so texts must never reallocate. Each type makes
    // 10 texts, so 64 covers six types.
    texts.reserve(64);
    // The returned pointer points into the string stored in texts.
    const auto text = [&texts](std::string s) { return texts.emplace_back(std::move(s)).c_str(); };
    for (const auto& type : states::damage_type_presets()) {
        // For a type named Dust, the prefix p is "filmDamageGroupDust", giving names like
        // "filmDamageGroupDust_amount".
        const std::string p = "filmDamageGroup" + type.name, n = type.name;
        for (const char* suffix : {"_amount", "_scale", "_size_balance", "_negative_balance", "_enabled"})
            children.push_back(p + suffix);
        const char* amount = text(n + " Amount");
        // The integer slider's default is the type's amount with any fraction dropped, so 12.7
        // would be expected as 12.
        params.push_back({text(p + "_amount"), kOfxParamTypeInteger, amount, amount, amount, amount,
                          static_cast<double>(static_cast<int>(type.amount.value)), 0, 128});
        params.push_back({text(p + "_scale"), kOfxParamTypeDouble, "Scale", "Scale", "Scale", text(n + " Scale"),
                          type.scale.value, 0, 100, 0.1});
        params.push_back({text(p + "_size_balance"), kOfxParamTypeDouble, "Size Balance", "Size Balance",
                          "Size Balance", text(n + " Size Balance"), type.size_balance.value, 0, 100, 0.1});
        params.push_back({text(p + "_negative_balance"), kOfxParamTypeDouble, "White-Black", "White-Black",
                          "White-Black", text(n + " White-Black"), type.negative_balance.value, 0, 100, 0.1});
        const char* enabled = text(n + " Enabled");
        params.push_back({text(p + "_enabled"), kOfxParamTypeBoolean, enabled, enabled, enabled, "", 1});
    }
    for (const char* global : {"amountImpactDamageGroup", "filmDamageGlobalPeriod", "filmDamageGlobalOpacity",
                               "filmDamageGlobalChromaticity", "filmDamageAmountJitter", "filmDamageEnabled"})
        children.push_back(global);
    EXPECT_EQ(page_children(t, "filmDamageGroup"), children);
    // 22 is 1 selector, 5 parameters for each of three types and 6 globals.
    EXPECT_EQ(children.size(), 22u);
    EXPECT_EQ(described(t, "filmDamageGroup").string_value(kOfxPropLabel), "Film Damage");
    // Total Amount steps by the widened float 0.1, while the other double sliders here use the
    // double 0.1.
    params.push_back({"amountImpactDamageGroup", kOfxParamTypeDouble, "Total Amount", "Total Amount", "Total Amount",
                      "Total Amount", 0, -50, 50, static_cast<double>(0.1f)});
    params.push_back({"filmDamageGlobalPeriod", kOfxParamTypeInteger, "Global Period", "Global Period",
                      "Global Period", "The Frequency of Amount Changing in Frames", 1, 1, 120});
    params.push_back({"filmDamageGlobalOpacity", kOfxParamTypeDouble, "Global Opacity", "Global Opacity",
                      "Global Opacity", "Global Opacity", 100, 0, 100, 0.1});
    params.push_back({"filmDamageGlobalChromaticity", kOfxParamTypeDouble, "Global Chromaticity",
                      "Global Chromaticity", "Global Chromaticity", "Global Chromaticity", 100, 0, 100, 0.1});
    params.push_back({"filmDamageAmountJitter", kOfxParamTypeBoolean, "Amount Jitter", "Amount Jitter",
                      "Amount Jitter Enabled", "", 1});
    params.push_back({"filmDamageEnabled", kOfxParamTypeBoolean, "Enabled", "All Damage Enabled",
                      "All Damage Enabled", "", 1});
    for (const auto& param : params) expect_described(t, param);
}

TEST_F(FilmDamagePanel, EachParameterWritesItsField) {
    // Choosing "custom" first lets every slider drive its field rather than the preset.
    ASSERT_EQ(instance->set_param("filmDamageGlobalPresetSelector", "custom"), kOfxStatReplyDefault);
    expect_state_changes(*instance, {
        {"filmDamageGroupDust_amount", "12",
         [](State& s) { change_type(s, "dust", [](auto& d) { d.amount.value = 12; }); }},
        {"filmDamageGroupDust_scale", "61.5",
         [](State& s) { change_type(s, "dust", [](auto& d) { d.scale.value = 61.5f; }); }},
        {"filmDamageGroupHairs_size_balance", "35",
         [](State& s) { change_type(s, "hairs", [](auto& h) { h.size_balance.value = 35; }); }},
        {"filmDamageGroupScratches_negative_balance", "45",
         [](State& s) { change_type(s, "scratches", [](auto& c) { c.negative_balance.value = 45; }); }},
        {"filmDamageGroupScratches_enabled", "false",
         [](State& s) { change_type(s, "scratches", [](auto& c) { c.enabled = false; }); }},
        {"amountImpactDamageGroup", "-12.5", [](State& s) { s.film_damage.total_amount.value = -12.5f; }},
        {"filmDamageGlobalPeriod", "8", [](State& s) { s.film_damage.period = 8; }},
        {"filmDamageGlobalOpacity", "55", [](State& s) { s.film_damage.opacity.value = 55; }},
        {"filmDamageGlobalChromaticity", "66", [](State& s) { s.film_damage.chromaticity.value = 66; }},
        {"filmDamageAmountJitter", "false", [](State& s) { s.film_damage.amount_jitter = false; }},
        {"filmDamageEnabled", "false", [](State& s) { s.film_damage.enabled = false; }},
    });
}

TEST_F(FilmDamagePanel, APresetGivesThePerTypeValuesAndTheGlobalSlidersApplyOnTop) {
    ASSERT_EQ(instance->param_value("filmDamageGlobalPresetSelector"), "worn");
    ASSERT_EQ(instance->set_param("filmDamageGlobalOpacity", "44"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("filmDamageGroupDust_amount", "100"), kOfxStatReplyDefault);
    // The types come from the preset despite dust amount 100, so the preset drives the per-type
    // sliders. Opacity's 44 and the other global sliders' defaults (period 1, total 0,
    // chromaticity 100) are used instead of worn's 6, -5 and 65.
    const State state = state_at(plugin(), 2);
    const auto& record = state.film_damage;
    EXPECT_TRUE(record.include) << "presence is never a preset's";
    EXPECT_EQ(record.get_damage_types(), preset_state.film_damage.get_damage_types());
    EXPECT_EQ(record.length, 60) << "no parameter: the preset's";
    EXPECT_TRUE(record.freeze);
    EXPECT_FLOAT_EQ(record.opacity.value, 44);
    EXPECT_EQ(record.period, 1) << "the sliders at their defaults";
    EXPECT_FLOAT_EQ(record.total_amount.value, 0);
    EXPECT_FLOAT_EQ(record.chromaticity.value, 100);
    EXPECT_TRUE(record.enabled);
    EXPECT_TRUE(record.amount_jitter);
}

TEST_F(FilmDamagePanel, ChoosingAPresetFillsTheSlidersOfTheTypesItKnows) {
    ASSERT_EQ(instance->set_param("filmDamageGlobalPresetSelector", "custom"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("filmDamageGroupHairs_amount", "7"), kOfxStatReplyDefault);
    // On, where the preset has dust off (and a new instance starts with the preset's values).
    ASSERT_EQ(instance->set_param("filmDamageGroupDust_enabled", "true"), kOfxStatReplyDefault);
    // Returning to "worn" pushes its values into the sliders of the types it shares with the
    // panel: dust gets 30 and 70. Hairs, renamed Fluff in the preset, keeps the 7 set on custom.
    ASSERT_EQ(instance->set_param("filmDamageGlobalPresetSelector", "worn"), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("filmDamageGroupDust_amount"), "30");
    EXPECT_EQ(instance->param_value("filmDamageGroupDust_scale"), "70");
    EXPECT_EQ(instance->param_value("filmDamageGroupHairs_amount"), "7") << "the preset calls hairs otherwise";
    EXPECT_EQ(instance->param_value("amountImpactDamageGroup"), "-5");
    EXPECT_EQ(instance->param_value("filmDamageGlobalPeriod"), "6");
    EXPECT_EQ(instance->param_value("filmDamageGlobalOpacity"), "75");
    EXPECT_EQ(instance->param_value("filmDamageGlobalChromaticity"), "65");
    // The per-type switches keep their values; whether they can be clicked follows the preset.
    EXPECT_EQ(instance->param_value("filmDamageGroupDust_enabled"), "true");
    // The preset has dust off, so the dust switch is greyed even though its value stays true.
    EXPECT_FALSE(param_enabled(*instance, "filmDamageGroupDust_enabled"));
    EXPECT_TRUE(param_enabled(*instance, "filmDamageGroupScratches_enabled"));
    EXPECT_FALSE(param_enabled(*instance, "filmDamageGroupHairs_enabled")) << "greyed like every driven one";
}

TEST_F(FilmDamagePanel, BackOnCustomEveryTypeFollowsItsSlidersAgain) {
    // Under the preset, the hairs type carries the preset's name "Fluff".
    ASSERT_EQ(type_of(state_at(plugin(), 0), "hairs").name, "Fluff") << "the preset calls hairs otherwise";
    ASSERT_EQ(instance->set_param("filmDamageGlobalPresetSelector", "custom"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("filmDamageGroupHairs_amount", "5"), kOfxStatReplyDefault);
    // Back on custom, hairs takes its name and its amount of 5 from the panel again.
    const auto hairs = type_of(state_at(plugin(), 1), "hairs");
    EXPECT_EQ(hairs.name, "Hairs");
    EXPECT_FLOAT_EQ(hairs.amount.value, 5);
}

TEST_F(FilmDamagePanel, DisableAllToolsSwitchesDamageAndAmountJitterOff) {
    // One press turns off both the panel's switch and Amount Jitter, in the parameters, the
    // working state and the next frame.
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("filmDamageEnabled"), "false");
    EXPECT_EQ(instance->param_value("filmDamageAmountJitter"), "false");
    const State state = plugin().working_state();
    EXPECT_FALSE(state.film_damage.enabled);
    EXPECT_FALSE(state.film_damage.amount_jitter);
    EXPECT_FALSE(state_at(plugin(), 1).film_damage.amount_jitter);
}

/// The film damage panel in this process, whose patch cache the test can see.
class LocalFilmDamage : public ::testing::Test {
protected:
    // The first context only declares the parameters into d. The second, given the instance's
    // owner, reads them, so the test can set parameter values directly.
    void SetUp() override {
        // The kernel cache directory is set before any GPU work in this process.
        set_kernel_cache_dir(std::string(KORVELL_PLUGIN_TEST_CACHE) + "/programs");
        ofx::FilmDamageContext(0x100000, 0x100000, nullptr, nullptr).define_params(d.desc(), OFX::eContextFilter);
        instance = std::make_unique<InProcessInstance>(d);
        panel = std::make_shared<ofx::FilmDamageContext>(0x100000, 0x100000, nullptr, &instance->owner());
    }
    // The patch cache belongs to the process, so it is cleared to keep textures from passing into
    // later tests.
    void TearDown() override { patch_cache_instance().clear(); }

    /// One damage picture made into a texture of the process's cache.
    void cache_one_texture() {
        auto& devices = gpu_device_cache_instance();
        const auto list = devices.get_default_device_list();
        ASSERT_FALSE(list.empty()) << "no OpenCL device";
        // The command queue is static, so it is fetched once for the process and reused on every
        // call.
        static void* queue = devices.get_command_queue(get_device_id(list.front()));
        const auto& repository = patch_repo_instance();
        // The first picture of the repository's first bundle is taken at its first size key.
        const auto bundle = repo_get_by_hash(repository, repository.get_ids({}).front());
        const auto image = bundle->get_image(bundle->get_size_keys().front(), 0);
        // Exactly one texture is cached, so the later size checks count only this test's texture.
        ASSERT_NE(patch_cache_instance().get_texture(queue, image, 0), nullptr);
        ASSERT_EQ(patch_cache_instance().size(), 1u);
    }

    // The given State holds the opposite of the switch value. The returned enabled therefore shows
    // whether changed_param read the switch or left the State as it came.
    State switched(bool on, OFX::InstanceChangeReason reason) {
        instance->param("filmDamageEnabled").numbers = {on ? 1.0 : 0.0};
        State state;
        state.film_damage.enabled = !on;
        // The change is made at time 0 with a render scale of 1 by 1, for the given reason.
        return panel->changed_param(state, {reason, 0, {1, 1}}, "filmDamageEnabled");
    }

    InProcessDescriptor d;
    std::unique_ptr<InProcessInstance> instance;
    std::shared_ptr<ofx::FilmDamageContext> panel;
};

TEST_F(LocalFilmDamage, SwitchingDamageOffDropsTheDamageTextures) {
    cache_one_texture();
    EXPECT_TRUE(switched(true, OFX::eChangeUserEdit).film_damage.enabled);
    EXPECT_EQ(patch_cache_instance().size(), 1u) << "switching on keeps them";
    // A plugin edit to off returns the given enabled true and keeps the texture.
    EXPECT_TRUE(switched(false, OFX::eChangePluginEdit).film_damage.enabled) << "only the user's edit counts";
    EXPECT_EQ(patch_cache_instance().size(), 1u);
    // Only a user edit to off switches the record off and empties the cache.
    EXPECT_FALSE(switched(false, OFX::eChangeUserEdit).film_damage.enabled);
    EXPECT_EQ(patch_cache_instance().size(), 0u);
}

TEST(LocalFilmDamageWithoutSomeParameters, AMissingSliderGivesZeroAndAMissingSwitchOff) {
    InProcessDescriptor d;
    ofx::FilmDamageContext(0x100000, 0x100000, nullptr, nullptr).define_params(d.desc(), OFX::eContextFilter);
    // These four parameters are left out of the instance, so the panel reads them as absent.
    InProcessInstance instance(d, {"filmDamageGroupScratches_scale", "filmDamageGroupScratches_enabled",
                                   "filmDamageEnabled", "filmDamageAmountJitter"});
    ofx::FilmDamageContext panel(0x100000, 0x100000, nullptr, &instance.owner());
    instance.param("filmDamageGroupScratches_amount").numbers = {9};
    State given;
    given.film_damage.enabled = true;
    given.film_damage.amount_jitter = true;
    // The scratches amount comes from its slider (9) and its absent scale gives 0. The absent type
    // switch and damage switch give off, while absent Amount Jitter leaves given's true.
    const State state = panel.update_state(given, 0);
    const auto scratches = type_of(state, "scratches");
    EXPECT_FLOAT_EQ(scratches.amount.value, 9);
    EXPECT_FLOAT_EQ(scratches.scale.value, 0);
    EXPECT_FALSE(scratches.enabled);
    EXPECT_FALSE(state.film_damage.enabled);
    EXPECT_TRUE(state.film_damage.amount_jitter) << "left as it came";
    EXPECT_EQ(type_of(state, "dust"), type_of(given, "dust")) << "the sliders at the record's defaults";
}

/// Pixels whose colour differs from `reference` by more than 0.05 in a channel.
int changed_pixels(const ofx::host::Frame& frame, const ofx::host::Frame& reference) {
    // Pixels are four floats each; only the first three channels are compared. The break counts a
    // pixel once: one differing by 0.1 in both R and G adds 1.
    int changed = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::fabs(frame.pixels[i + c] - reference.pixels[i + c]) > 0.05f) {
                ++changed;
                break;
            }
    return changed;
}

TEST(FilmDamageRender, SpecksComeAndGoFromFrameToFrame) {
    // At 1920 by 1080, area/5 is 414720 pixels, the most a frame may change and still count as
    // specks.
    constexpr int width = 1920, height = 1080;
    PluginHost t{KORVELL_PLUGIN_MODULE, plugin_bundle};
    auto instance = still_instance(t, width, height);
    ASSERT_NE(instance, nullptr);
    const auto clean = render_frames(*instance, 1);
    ASSERT_EQ(clean.size(), 1u);
    // Dust at its maximum amount of 128, with hairs and scratches added and jitter off, makes
    // damage on every frame.
    ASSERT_TRUE(set_params(*instance, {{"filmDamageGlobalPresetSelector", "custom"},
                                       {"filmDamageGroupDust_amount", "128"},
                                       {"filmDamageGroupDust_scale", "100"},
                                       {"filmDamageGroupDust_negative_balance", "50"},
                                       {"filmDamageGroupHairs_amount", "24"},
                                       {"filmDamageGroupHairs_scale", "100"},
                                       {"filmDamageGroupScratches_amount", "6"},
                                       {"filmDamageAmountJitter", "false"},
                                       {"filmDamageEnabled", "true"}}));
    const auto frames = render_frames(*instance, 4);
    ASSERT_EQ(frames.size(), 4u);
    const int area = width * height;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const int changed = changed_pixels(frames[i], clean.front());
        EXPECT_GT(changed, 100) << "specks on the frame";
        EXPECT_LT(changed, area / 5) << "specks, not a veil over the whole frame";
    }
    // Consecutive damaged frames must differ from each other, not only from the clean one.
    EXPECT_GT(changed_pixels(frames[1], frames[0]), 100) << "each frame has damage of its own";
    // The middle of the frame, enlarged: specks and hairs are a few pixels across at this size.
    std::vector<ofx::host::Frame> crops;
    for (const auto* frame : {&clean.front(), &frames[0], &frames[1]})
        crops.push_back(enlarged_crop(*frame, 640, 360, 640, 360, 2));
    // The clean crop and two damaged crops go into the picture strip.
    write_strip("film_damage", crops);

    // Switched off, the frame is clean again.
    ASSERT_TRUE(set_params(*instance, {{"filmDamageEnabled", "false"}}));
    const auto off = render_frames(*instance, 1);
    ASSERT_EQ(off.size(), 1u);
    // Switched off, the render must match the clean frame in every pixel to within the 0.05
    // threshold.
    EXPECT_EQ(changed_pixels(off.front(), clean.front()), 0);
}

} // namespace
} // namespace korvell::test
