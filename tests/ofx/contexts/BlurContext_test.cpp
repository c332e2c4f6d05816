// The blur panel: its parameters on the page it shares with the expand panel, the ganged
// radii and the blur record it writes, through the module with every panel.
#include "ofx/contexts/BlurContext.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvell::test {
namespace {

// radii() reads the three radius values as the host shows them, as text, so a ganged drag can be
// compared as one list.
class BlurPanel : public PanelTest {
protected:
    std::vector<std::string> radii() {
        return {instance().param_value("blurRRadius"), instance().param_value("blurGRadius"),
                instance().param_value("blurBRadius")};
    }
    using strings = std::vector<std::string>;
};

TEST_F(BlurPanel, SharedPageHoldsExpandThenBlur) {
    // Expand's four parameters come first, then blur's six, on one page.
    EXPECT_EQ(children("blurGroup"),
              (std::vector<std::string>{"blackPoint", "whitePoint", "colorMode", "expandEnabled", "blurRRadius",
                                        "blurGRadius", "blurBRadius", "blurGang", "blurEnabled", "blurLegacy"}));
    expect_page(props("blurGroup"), "Blur", "Blur", "Blur", "Blur");
    const auto& order = described().order;
    // Both panels put parameters on this page, but it is described once only.
    EXPECT_EQ(std::count(order.begin(), order.end(), "blurGroup"), 1) << "the page is defined once";
}

TEST_F(BlurPanel, Parameters) {
    // Each row gives the name, label, hint, the default 4, the range 0 to 120, and one more
    // number.
    const double_param rows[] = {
        {"blurRRadius", "Red Radius", "Apply Blur Red Channel", 4, 0, 120, 1},
        {"blurGRadius", "Green Radius", "Apply Blur Green Channel", 4, 0, 120, 1},
        {"blurBRadius", "Blue Radius", "Apply Blur Blue Channel", 4, 0, 120, 1},
    };
    for (const auto& row : rows) expect_double_param(props(row.name), row);
    expect_switch(props("blurGang"), "Gang", true);
    expect_switch(props("blurEnabled"), "Enabled", false);
    expect_switch(props("blurLegacy"), "Legacy", false);
}

// The enable switch defaults to on only when feature word 2 is exactly 0x40000000; that bit among
// others, or absent, gives off.
TEST(BlurContext, EnabledByDefaultOnlyForExactlyItsWord) {
    struct row {
        const char* name;
        std::uint32_t word2;
        int expected;
    };
    const row rows[] = {{"exactly the blur bit", 0x40000000, 1},
                        {"the blur bit among others", 0x40000001, 0},
                        {"every bit", 0xFFFFFFFF, 0},
                        {"none", 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        InProcessDescriptor d;
        // Built with no descriptor pointer and no owner and described straight into an in-process
        // descriptor, without a host.
        ofx::BlurContext(0x40000000, static_cast<std::int32_t>(r.word2), nullptr, nullptr)
            .define_params(d.desc(), OFX::eContextFilter);
        EXPECT_EQ(d.props("blurEnabled").int_value(kOfxParamPropDefault), r.expected);
    }
}

// Whichever radius the user edits, the other two take its value: green, then blue, then red.
TEST_F(BlurPanel, GangedRadiusDragsTheOtherTwo) {
    ASSERT_TRUE(set("blurGRadius", "10"));
    EXPECT_EQ(radii(), (strings{"10", "10", "10"}));
    ASSERT_TRUE(set("blurBRadius", "2.5"));
    EXPECT_EQ(radii(), (strings{"2.5", "2.5", "2.5"}));
    ASSERT_TRUE(set("blurRRadius", "30"));
    EXPECT_EQ(radii(), (strings{"30", "30", "30"}));
}

TEST_F(BlurPanel, UngangedRadiiMoveAlone) {
    ASSERT_TRUE(set("blurGang", "false"));
    ASSERT_TRUE(set("blurGRadius", "10"));
    // With the gang off only green moves; the others keep their default 4.
    EXPECT_EQ(radii(), (strings{"4", "10", "4"}));
    ASSERT_TRUE(set("blurGang", "true"));
    // Turning the gang back on leaves the values as they are; the next radius edit equalises them,
    // here to 6.
    EXPECT_EQ(radii(), (strings{"4", "10", "4"})) << "switching the gang on does not equalise by itself";
    ASSERT_TRUE(set("blurRRadius", "6"));
    EXPECT_EQ(radii(), (strings{"6", "6", "6"}));
}

// Only user edits drag the other radii; the panel's own drags come back as plug-in edits, and
// dragging on those would repeat.
TEST_F(BlurPanel, OnlyUserEditsDrag) {
    // The host changed the value itself (a plug-in edit, as the panel's own drags come back).
    auto* green = instance().effect().params.find("blurGRadius");
    // Written straight into the host's parameter, so no change is reported until instance_changed
    // below.
    green->numbers = {9};
    for (const char* reason : {kOfxChangePluginEdited, kOfxChangeTime}) {
        SCOPED_TRACE(reason);
        instance().instance_changed("blurGRadius", kOfxTypeParameter, reason);
        EXPECT_EQ(radii(), (strings{"4", "9", "4"}));
    }
}

// The gang is turned off first so each radius keeps its own value and the record shows three
// distinct values.
TEST_F(BlurPanel, WritesTheBlurRecord) {
    ASSERT_TRUE(set_all({
        {"blurGang", "false"},
        {"blurRRadius", "1.5"},
        {"blurGRadius", "20"},
        {"blurBRadius", "120"},
        {"blurEnabled", "true"},
        {"blurLegacy", "true"},
    }));
    const auto& b = state_at(5).blur;
    EXPECT_TRUE(b.include) << "the instance marks the tool present";
    EXPECT_TRUE(b.enabled);
    EXPECT_TRUE(b.legacy);
    EXPECT_FALSE(b.gang);
    EXPECT_EQ(b.red_radius.value, 1.5f);
    EXPECT_EQ(b.green_radius.value, 20.0f);
    EXPECT_EQ(b.blue_radius.value, 120.0f);
    // The record carries the slider's maximum, 120, as well as its value.
    EXPECT_EQ(b.blue_radius.max, 120.0f);
}

TEST_F(BlurPanel, FreshInstanceWritesTheDefaults) {
    // A new instance's record already holds the described defaults: gang on, enable and legacy
    // off, radius 4.
    const auto& b = state_at().blur;
    EXPECT_FALSE(b.enabled);
    EXPECT_FALSE(b.legacy);
    EXPECT_TRUE(b.gang);
    EXPECT_EQ(b.red_radius.value, 4.0f);
}

TEST_F(BlurPanel, DisableAllToolsLeavesBlurOn) {
    ASSERT_TRUE(set("blurEnabled", "true"));
    // Pressed as a user edit through instance_changed; "Disable All Tools" leaves blur's switch
    // on, unlike bloom.
    ASSERT_EQ(instance().instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_EQ(instance().param_value("blurEnabled"), "true");
    EXPECT_TRUE(state_at().blur.enabled);
}

TEST(BlurContext, WithoutParametersTheRecordStays) {
    // No owner, so there are no parameters to read, and update_state and changed_param must hand
    // the given blur record back unchanged.
    ofx::BlurContext context(0x40000000, 0, nullptr, nullptr);
    State given;
    given.blur.enabled = true;
    given.blur.gang = false;
    given.blur.red_radius.value = 17;
    const OFX::InstanceChangedArgs args{};
    EXPECT_EQ(context.update_state(given, 0).blur, given.blur);
    EXPECT_EQ(context.changed_param(given, args, "blurRRadius").blur, given.blur);
}

} // namespace
} // namespace korvell::test
