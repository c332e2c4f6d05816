// The expand panel: its parameters on the page it shares with the blur panel, and the expand
// record it writes, through the module with every panel.
#include "ofx/contexts/FilmExpandContext.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

// Fixture that adds nothing of its own, so props, described, state_at, set, set_all, render,
// instance and plugin used below all come from PanelTest.
class FilmExpandPanel : public PanelTest {};

TEST_F(FilmExpandPanel, Parameters) {
    // The black point's lower end, -20, is also the minimum the record still holds after
    // ParametersDriveTheRecord sets only its value.
    expect_double_param(props("blackPoint"), {"blackPoint", "Black Point", "Apply black point correction", 0, -20, 30, 1});
    expect_double_param(props("whitePoint"), {"whitePoint", "White Point", "Apply white point correction", 100, 30, 120, 1});
    // The parameter type is asserted first because the checks that follow read choice-only
    // properties such as the option list.
    ASSERT_EQ(described().find("colorMode")->type, kOfxParamTypeChoice);
    const auto& mode = props("colorMode");
    EXPECT_EQ(mode.string_value(kOfxPropLabel), "Color Mode");
    EXPECT_EQ(mode.strings(kOfxParamPropChoiceOption), (std::vector<std::string>{"Normal", "Luma"}));
    // The hint is the mode's title followed by one "Label: text" line per option, in option order.
    EXPECT_EQ(mode.string_value(kOfxParamPropHint), "Choose Expanding Color Mode\n\nNormal: Normal\nLuma: Luma")
        << "each option's text is its own help";
    // Normal, index 0, is the default, which is also the mode a fresh instance writes.
    EXPECT_EQ(mode.int_value(kOfxParamPropDefault, 0, -1), 0);
    EXPECT_EQ(mode.int_value(kOfxParamPropAnimates), 0);
    // The on/off switch carries the plain label "Enabled" and starts on.
    expect_switch(props("expandEnabled"), "Enabled", true);
}

TEST(FilmExpandContext, AloneItsPageIsCalledExpand) {
    InProcessDescriptor d;
    // A bare context with null owner pointers, described into an in-process descriptor for the
    // filter context, with no other panel sharing its page.
    ofx::FilmExpandContext(0x10, 0, nullptr, nullptr).define_params(d.desc(), OFX::eContextFilter);
    // The group keeps the id blurGroup even when alone, yet all four of its labels and its hint
    // read "Expand".
    expect_page(d.props("blurGroup"), "Expand", "Expand", "Expand", "Expand");
    // Only the four expand parameters, in declaration order, with no blur parameters, since no
    // blur panel is described here.
    EXPECT_EQ(d.children("blurGroup"),
              (std::vector<std::string>{"blackPoint", "whitePoint", "colorMode", "expandEnabled"}));
    EXPECT_EQ(d.props("expandEnabled").int_value(kOfxParamPropDefault), 1) << "the record's own default is on";
}

TEST_F(FilmExpandPanel, FreshInstanceWritesTheDefaults) {
    // With nothing set, the range records for blacks and whites must equal the default State's
    // whole, not just their values.
    const State s = state_at();
    EXPECT_TRUE(s.expand.enabled);
    EXPECT_EQ(s.expand.blacks, default_state().expand.blacks);
    EXPECT_EQ(s.expand.whites, default_state().expand.whites);
    EXPECT_EQ(s.expand.value.mode, 0);
    EXPECT_EQ(s.expand.value.impact, 1.0f);
}

TEST_F(FilmExpandPanel, ParametersDriveTheRecord) {
    ASSERT_TRUE(set_all({
        {"blackPoint", "12.5"},
        {"whitePoint", "90.25"},
        {"colorMode", "1"},
        {"expandEnabled", "false"},
    }));
    // Read at 4 after all four parameters were set together, so one update carries every value.
    const State s = state_at(4);
    EXPECT_EQ(s.expand.blacks.value, 12.5f);
    EXPECT_EQ(s.expand.whites.value, 90.25f);
    // blackPoint feeds only blacks.value; the range fields keep the record's own -20.
    EXPECT_EQ(s.expand.blacks.min, -20.0f) << "only the values are written";
    EXPECT_EQ(s.expand.value.mode, 1) << "Luma";
    EXPECT_FALSE(s.expand.enabled);
}

TEST_F(FilmExpandPanel, ColorModeOutsideItsOptionsCountsAsNormal) {
    struct row {
        const char* name;
        const char* index;
        int mode;
    };
    // Indices 2, 77 and -1 fall outside the two options, and each maps back to mode 0 (Normal), as
    // do the valid rows' own indices.
    const row rows[] = {{"Normal", "0", 0}, {"Luma", "1", 1}, {"past the end", "2", 0}, {"far past", "77", 0},
                        {"negative", "-1", 0}};
    for (const auto& r : rows) {
        // SCOPED_TRACE labels any failure with the row's name, since every row uses the same
        // assertions.
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(set("colorMode", r.index));
        EXPECT_EQ(state_at().expand.value.mode, r.mode);
    }
}

TEST_F(FilmExpandPanel, ImpactIsOneAfterEveryUpdate) {
    State given;
    given.expand.value.impact = 0.25f;
    // update_state is called directly on the module's expand context: a given impact of 0.25 comes
    // back as 1 whatever the parameters hold.
    EXPECT_EQ(plugin().contexts().film_expand->update_state(given, 0).expand.value.impact, 1.0f);
}

TEST(FilmExpandContext, WithoutParametersOnlyModeAndImpactAreWritten) {
    // Null owner pointers leave the context with no parameters to read.
    ofx::FilmExpandContext context(0x10, 0, nullptr, nullptr);
    State given;
    given.expand.enabled = false;
    given.expand.blacks.value = 7;
    given.expand.value.mode = 1;
    given.expand.value.impact = 0.5f;
    // enabled and blacks keep the given values, while mode is still forced to 0 and impact to 1,
    // so those two are written even without parameters.
    const State s = context.update_state(given, 0);
    EXPECT_FALSE(s.expand.enabled) << "an absent switch leaves the record's";
    EXPECT_EQ(s.expand.blacks.value, 7.0f);
    EXPECT_EQ(s.expand.value.mode, 0);
    EXPECT_EQ(s.expand.value.impact, 1.0f);
}

TEST_F(FilmExpandPanel, DisableAllToolsSwitchesExpandOff) {
    // Pressing the disable button in the shared instance must reach the expand panel too and
    // return the default reply.
    ASSERT_EQ(instance().instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_EQ(instance().param_value("expandEnabled"), "false");
    EXPECT_FALSE(plugin().working_state().expand.enabled);
    // Reading the state afresh proves the parameter itself went to false and the next update does
    // not turn the record back on.
    EXPECT_FALSE(state_at().expand.enabled) << "the switch itself is off, not only the State";
}

TEST_F(FilmExpandPanel, RenderStretchesTheRamp) {
    const Frame card = panel_card();
    // The baseline render is taken with expand off, so the only difference below comes from the
    // expand step.
    ASSERT_TRUE(set("expandEnabled", "false"));
    const Frame before = render(card);
    // A second render must match the first exactly, or the tolerance check against the baseline
    // would mean nothing.
    ASSERT_EQ(render(card).pixels, before.pixels) << "renders of one frame are repeatable";
    ASSERT_TRUE(set("expandEnabled", "true"));
    ASSERT_TRUE(set("blackPoint", "20"));
    // On a 0..1 scale the levels become 0.2 and 0.8, a span of 0.6, so 0.5 maps to (0.5 - 0.2) /
    // 0.6 = 0.5 and 0.7 maps to about 0.833.
    ASSERT_TRUE(set("whitePoint", "80"));
    const Frame after = render(card);
    write_panel_picture("expand_before", before);
    write_panel_picture("expand_after", after);
    ASSERT_EQ(after.width, card.width);
    // Expand is the last step of the look: inside the levels the ramp is stretched by 1 / 0.6
    // about the black point.
    int checked = 0;
    // Only the top half of the card is checked, skipping four rows at each edge; pixels have four
    // channels and only the first three are compared.
    for (int y = 4; y < card.height / 2 - 4; ++y)
        for (int x = 0; x < card.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const float b = before.row(y)[x * 4 + c];
                // Samples outside 0.3..0.7 are skipped so that none lies near the 0.2 and 0.8
                // levels, where clipping would break the linear formula.
                if (b < 0.3f || b > 0.7f) continue;
                ++checked;
                ASSERT_NEAR(after.row(y)[x * 4 + c], (b - 0.2f) / 0.6f, 2e-3f) << x << "," << y;
            }
    // More than 1000 samples must pass the filter, so the test cannot succeed by checking nothing.
    EXPECT_GT(checked, 1000);
}

} // namespace
} // namespace korvell::test
