// The monitor panel through the test host: its page, the two switches it writes, the views
// excluding each other on the user's edits only, and "Disable All Tools".
#include "ofx/contexts/MonitorColorsContext.h"
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

#include "core/math/ConstantTables.h"

#include <algorithm>
#include <cmath>

namespace korvell::test {
namespace {

// Takes its host, its instance and plugin() from AllPanelsInstance and adds nothing, so each test
// below starts from a fresh instance of the all-panels module.
class MonitorColorsPanel : public AllPanelsInstance {};

// The page's children must come in this order. Both switches are described as booleans with
// default 0, so a new instance shows neither view.
TEST_F(MonitorColorsPanel, Page) {
    EXPECT_EQ(page_children(t, "falseColorGroup"),
              (std::vector<std::string>{"falseColorEnabled", "clippingColorsEnabled"}));
    const auto& page = described(t, "falseColorGroup");
    EXPECT_EQ(page.string_value(kOfxPropLabel), "Monitor");
    EXPECT_EQ(page.string_value(kOfxPropShortLabel), "Monitor");
    EXPECT_EQ(page.string_value(kOfxParamPropHint), "Monitor Group");
    const DescribedParam params[] = {
        {"falseColorEnabled", kOfxParamTypeBoolean, "False Color IRE, 16 zones", "Check False Colors",
         "Check False Colors", "", 0},
        {"clippingColorsEnabled", kOfxParamTypeBoolean, "Clipping Indication", "Clipping Indication",
         "Clipping Indication", "", 0},
    };
    for (const auto& param : params) expect_described(t, param);
}

// The panel is built and described in this process with word1 held fixed, so only word2 varies.
// The set runs from no bits to every bit. The cast turns 0xFFFFFFFF into -1 as a signed word, so a
// negative word is covered too.
TEST(MonitorColorsContext, BothViewsStartOffWhateverFeatureWord2) {
    for (const std::uint32_t word2 : {0x0u, 0x2000u, 0x30c080u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(word2);
        InProcessDescriptor d;
        ofx::MonitorColorsContext(0x2000, static_cast<std::int32_t>(word2), nullptr, nullptr)
            .define_params(d.desc(), OFX::eContextFilter);
        EXPECT_EQ(d.props("falseColorEnabled").int_value(kOfxParamPropDefault), 0);
        EXPECT_EQ(d.props("clippingColorsEnabled").int_value(kOfxParamPropDefault), 0);
    }
}

// Every row runs against the same instance, so each row starts from the switches the previous row
// left. For example, after row 1 has false colours on, row 2 switches clipping on, and the panel
// turns false colours off. The last two rows set "1" with a plug-in or time reason and leave both
// switches on, which shows that only user edits exclude the other view.
TEST_F(MonitorColorsPanel, OneViewAtATime) {
    struct row {
        const char* name;
        const char* param;
        const char* value;
        const char* reason;
        const char* false_colors;
        const char* clipping;
    };
    // Rows run in turn.
    const row rows[] = {
        {"false colours on", "falseColorEnabled", "true", kOfxChangeUserEdited, "true", "false"},
        {"clipping on switches false colours off", "clippingColorsEnabled", "true", kOfxChangeUserEdited, "false",
         "true"},
        {"false colours on switches clipping off", "falseColorEnabled", "true", kOfxChangeUserEdited, "true",
         "false"},
        {"false colours off leaves clipping off", "falseColorEnabled", "false", kOfxChangeUserEdited, "false",
         "false"},
        {"clipping on", "clippingColorsEnabled", "true", kOfxChangeUserEdited, "false", "true"},
        {"a change by the plug-in excludes nothing", "falseColorEnabled", "1", kOfxChangePluginEdited, "true",
         "true"},
        {"nor one of time", "clippingColorsEnabled", "1", kOfxChangeTime, "true", "true"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string reason = r.reason;
        // set_param reaches the panel as a user edit. Any other reason goes through change_param,
        // so the panel hears the reason in the row.
        if (reason == kOfxChangeUserEdited) ASSERT_EQ(instance->set_param(r.param, r.value), kOfxStatReplyDefault);
        else ASSERT_EQ(change_param(*instance, r.param, r.value, r.reason), kOfxStatReplyDefault);
        // "1" written with a non-user reason must read back as "true", so the expected texts are
        // the same for every reason.
        EXPECT_EQ(instance->param_value("falseColorEnabled"), r.false_colors);
        EXPECT_EQ(instance->param_value("clippingColorsEnabled"), r.clipping);
        // The switches must also reach the State the plug-in renders with at time 0, not only the
        // parameter values.
        const State state = state_at(plugin(), 0);
        EXPECT_EQ(state.output.false_colors.enabled, std::string(r.false_colors) == "true");
        EXPECT_EQ(state.output.clipping_colors.enabled, std::string(r.clipping) == "true");
    }
}

TEST_F(MonitorColorsPanel, WritesOnlyTheTwoSwitches) {
    // Each step lists the State fields it should change, on top of the steps before it.
    expect_state_changes(*instance, {
        {"clippingColorsEnabled", "true", [](State& s) { s.output.clipping_colors.enabled = true; }},
        {"falseColorEnabled", "true",
         [](State& s) {
             // The first step left clipping on, so switching false colours on here must also clear
             // clipping in State.
             s.output.false_colors.enabled = true;
             s.output.clipping_colors.enabled = false;
         }},
    });
}

TEST_F(MonitorColorsPanel, DisableAllToolsSwitchesBothViewsOff) {
    // Both switches are set on with a plug-in reason, so neither clears the other. This gives
    // "Disable All Tools" two views to switch off.
    ASSERT_EQ(change_param(*instance, "falseColorEnabled", "1", kOfxChangePluginEdited), kOfxStatReplyDefault);
    ASSERT_EQ(change_param(*instance, "clippingColorsEnabled", "1", kOfxChangePluginEdited), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("falseColorEnabled"), "false");
    EXPECT_EQ(instance->param_value("clippingColorsEnabled"), "false");
    EXPECT_FALSE(plugin().working_state().output.false_colors.enabled);
    EXPECT_FALSE(plugin().working_state().output.clipping_colors.enabled);
}

/// A grey ramp from black at the left to white at the right.
ofx::host::Frame grey_ramp(int width, int height) {
    // Every row is the same ramp. With width 256, x runs from 0/255 to 255/255, so the first
    // column is exactly 0 and the last exactly 1.
    ofx::host::Frame frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = frame.row(y) + x * 4;
            p[0] = p[1] = p[2] = static_cast<float>(x) / static_cast<float>(width - 1);
            // Alpha stays 1 so that only the colour channels vary across the ramp.
            p[3] = 1.0f;
        }
    return frame;
}

/// The palette entry a pixel shows, or -1 when it shows none.
int palette_index(const float* pixel) {
    // The search is linear and returns the first entry within 1e-3 on all three channels. If two
    // entries matched, the lower index would win.
    const auto& palette = math::false_colors_palette();
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (std::fabs(pixel[0] - palette[i].x.get()) < 1e-3f && std::fabs(pixel[1] - palette[i].y.get()) < 1e-3f &&
            std::fabs(pixel[2] - palette[i].z.get()) < 1e-3f)
            return static_cast<int>(i);
    return -1;
}

// SetUp renders the ramp once with the views off, as quiet_instance leaves them. Each test then
// compares its own render against that baseline.
class MonitorColorsRender : public ::testing::Test {
protected:
    void SetUp() override {
        instance = quiet_instance(t, source);
        ASSERT_NE(instance, nullptr);
        off = render_still(*instance);
        ASSERT_FALSE(off.pixels.empty());
    }

    // source is declared before instance, so it is already built when SetUp hands it to
    // quiet_instance.
    const ofx::host::Frame source = grey_ramp(256, 96);
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
    ofx::host::Frame off;
};

TEST_F(MonitorColorsRender, FalseColoursMapTheGreyRampOntoThePalette) {
    ASSERT_TRUE(set_params(*instance, {{"falseColorEnabled", "true"}}));
    const ofx::host::Frame on = render_still(*instance);
    ASSERT_FALSE(on.pixels.empty());
    write_strip("false-colors", {off, on});
    // The ramp runs across, so every column shows one colour from top to bottom but those the
    // legend covers. In those columns every pixel shows a palette colour, darker columns never a
    // later entry than brighter ones, and the ramp spans most of the palette.
    const auto uniform = [&](int x) {
        // A column counts as uniform only if every row matches row 0 exactly on all three colour
        // channels.
        for (int y = 1; y < on.height; ++y)
            for (int c = 0; c < 3; ++c)
                if (on.row(y)[x * 4 + c] != on.row(0)[x * 4 + c]) return false;
        return true;
    };
    // previous starts at -1, so the first matched column always counts as a new entry.
    int previous = -1, columns = 0, unmatched = 0, entries = 0;
    for (int x = 0; x < on.width; ++x) {
        if (!uniform(x)) continue;
        ++columns;
        const int index = palette_index(on.row(0) + x * 4);
        if (index < 0) {
            ++unmatched;
            continue;
        }
        // Columns run from dark to bright, so the palette index may stay the same or rise but
        // never fall.
        EXPECT_GE(index, previous) << "at x " << x;
        if (index > previous) ++entries;
        // Taking the max keeps previous from dropping, so a single failure is not repeated in the
        // columns after it.
        previous = std::max(previous, index);
    }
    // With the 256-wide ramp, more than 192 columns must be uniform.
    EXPECT_GT(columns, on.width * 3 / 4) << "the legend covers only a little";
    EXPECT_EQ(unmatched, 0);
    // The ramp has to pass through at least 12 distinct palette entries.
    EXPECT_GE(entries, 12);
}

TEST_F(MonitorColorsRender, ClippingMarksOnlyTheEndsOfTheRamp) {
    ASSERT_TRUE(set_params(*instance, {{"clippingColorsEnabled", "true"}}));
    const ofx::host::Frame on = render_still(*instance);
    ASSERT_FALSE(on.pixels.empty());
    write_strip("clipping-colors", {off, on});
    // Only the middle row is checked. The comparison is made against the baseline render at the
    // same pixel.
    const int y = on.height / 2;
    const auto changed = [&](int x) {
        for (int c = 0; c < 3; ++c)
            if (std::fabs(on.row(y)[x * 4 + c] - off.row(y)[x * 4 + c]) > 1e-4f) return true;
        return false;
    };
    int changed_left = 0, changed_middle = 0, changed_right = 0;
    for (int x = 0; x < on.width; ++x) {
        // The level comes from the green channel of the baseline. On the grey ramp, green equals
        // the ramp value.
        const float level = off.row(y)[x * 4 + 1];
        if (!changed(x)) continue;
        // On the 256-wide ramp, a level below 0.1 covers about the first 26 columns, and a level
        // above 0.9 covers about the last 26.
        if (level < 0.1f) ++changed_left;
        else if (level > 0.9f) ++changed_right;
        else ++changed_middle;
    }
    EXPECT_GT(changed_left, 0) << "the shadows that clip";
    EXPECT_GT(changed_right, 0) << "the highlights that clip";
    EXPECT_EQ(changed_middle, 0);
}

} // namespace
} // namespace korvell::test
