// The gate weave panel through the test host: its page, the State it writes for each parameter
// and for a preset, "Disable All Tools", and renders that shift a bounded amount from frame to
// frame (build/pictures/panels/gate_weave.png: the same corner of the unmoved frame and of seven
// weaving ones, enlarged).
#include "ofx/contexts/GateWeaveContext.h"
#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <opencv2/video/tracking.hpp>

#include <cmath>

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

class GateWeavePanel : public ::testing::Test {
protected:
    /// An instance over a preset file with preset "shaky" (whose values differ from every
    /// default).
    void SetUp() override {
        preset.enabled = false;
        preset.auto_zoom = false;
        preset.period = 11;
        preset.length = 36;
        preset.scale = 1.5f;
        preset.translate_curve_x.impact.value = 31;
        preset.translate_curve_y.impact.value = 32;
        preset.rotate.impact.value = 33;
        preset.impact.value = 34;
        write_presets<states::GateWeave>(t, all_panels_bundle, "gate_weave", "film", "shaky",
                                         {{"shaky", "Shaky", preset}});
        instance = t.instance(position_frame(16, 8));
        ASSERT_NE(instance, nullptr);
    }
    ofx::Interaction& plugin() { return PluginHost::interaction(*instance); }

    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    std::unique_ptr<ofx::host::Instance> instance;
    states::GateWeave preset;
};

// Without a preset file: with one, the default preset gives the sliders it drives their defaults.
TEST(GateWeavePanelPage, BuiltInDefaults) {
    PluginHost t{KORVELL_ALL_PANELS_MODULE, all_panels_bundle};
    ASSERT_TRUE(t.describe());
    EXPECT_EQ(page_children(t, "gateWeave"),
              (std::vector<std::string>{"gateWeaveProfileSelector", "gateWeavePeriod", "gateWeaveOffset_x",
                                        "gateWeaveOffset_y", "gateWeaveRotate", "gateWeaveImpact", "gateWeaveKeepSize",
                                        "gateWeaveEnabled"}));
    EXPECT_EQ(described(t, "gateWeave").string_value(kOfxPropLabel), "Gate Weave");
    EXPECT_EQ(described(t, "gateWeave").string_value(kOfxParamPropHint), "Gate Weave");
    const DescribedParam params[] = {
        {"gateWeaveProfileSelector", kOfxParamTypeStrChoice, "Profile", "Profile", "Profile",
         "Choose Gate Weave profile"},
        {"gateWeavePeriod", kOfxParamTypeInteger, "Period", "Period", "Period", "Gate Weave Duration In Frames", 3, 1,
         120},
        {"gateWeaveOffset_x", kOfxParamTypeDouble, "Translation X", "Translation X", "Translation X",
         "Horizontal translation Gate Weave Impact", 10, 0, 100, 1},
        {"gateWeaveOffset_y", kOfxParamTypeDouble, "Translation Y", "Translation Y", "Translation Y",
         "Vertical translation Gate Weave Impact", 10, 0, 100, 1},
        {"gateWeaveRotate", kOfxParamTypeDouble, "Rotation", "Rotation", "Rotation", "Rotation Gate Weave Impact", 5,
         0, 100, 1},
        {"gateWeaveImpact", kOfxParamTypeDouble, "Impact", "Impact", "Impact", "Total Impact Gate Weave", 100, 0, 100,
         1},
        {"gateWeaveKeepSize", kOfxParamTypeBoolean, "Auto Zoom", "Zoom and Keep Source Size",
         "Zoom and Keep Source Size", "", 1},
        {"gateWeaveEnabled", kOfxParamTypeBoolean, "Enabled", "Enabled", "Enabled", "", 1},
    };
    for (const auto& param : params) expect_described(t, param);
}

TEST_F(GateWeavePanel, EachParameterWritesItsField) {
    ASSERT_EQ(instance->set_param("gateWeaveProfileSelector", "custom"), kOfxStatReplyDefault);
    expect_state_changes(*instance, {
        {"gateWeavePeriod", "17", [](State& s) { s.gate_weave.period = 17; }},
        {"gateWeaveOffset_x", "41.5", [](State& s) { s.gate_weave.translate_curve_x.impact.value = 41.5f; }},
        {"gateWeaveOffset_y", "42", [](State& s) { s.gate_weave.translate_curve_y.impact.value = 42; }},
        {"gateWeaveRotate", "43", [](State& s) { s.gate_weave.rotate.impact.value = 43; }},
        {"gateWeaveImpact", "44", [](State& s) { s.gate_weave.impact.value = 44; }},
        {"gateWeaveKeepSize", "false", [](State& s) { s.gate_weave.auto_zoom = false; }},
        {"gateWeaveEnabled", "false", [](State& s) { s.gate_weave.enabled = false; }},
    });
}

TEST_F(GateWeavePanel, APresetGivesTheRecordButNeverThePresence) {
    ASSERT_EQ(instance->param_value("gateWeaveProfileSelector"), "shaky");
    ASSERT_EQ(instance->set_param("gateWeaveImpact", "60"), kOfxStatReplyDefault);
    ASSERT_EQ(instance->set_param("gateWeaveOffset_x", "99"), kOfxStatReplyDefault);
    const State state = state_at(plugin(), 3);
    states::GateWeave expected = preset;
    expected.include = true; // the preset's record says not present
    expected.impact.value = 60;
    expected.enabled = true;
    EXPECT_EQ(state.gate_weave, expected);
}

TEST_F(GateWeavePanel, DisableAllToolsSwitchesWeaveOff) {
    ASSERT_EQ(instance->set_param("allDisableButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("gateWeaveEnabled"), "false");
    EXPECT_FALSE(plugin().working_state().gate_weave.enabled);
    EXPECT_FALSE(state_at(plugin(), 1).gate_weave.enabled);
}

TEST(GateWeaveWithoutKeepSize, CustomWeaveDoesNotZoom) {
    InProcessDescriptor d;
    ofx::GateWeaveContext(0x8000, 0x8000, nullptr, nullptr).define_params(d.desc(), OFX::eContextFilter);
    InProcessInstance instance(d, {"gateWeaveKeepSize"});
    ofx::GateWeaveContext panel(0x8000, 0x8000, nullptr, &instance.owner());
    State state;
    state.gate_weave.auto_zoom = true;
    EXPECT_FALSE(panel.update_state(state, 0).gate_weave.auto_zoom);
}

/// How far `frame` lies from `reference`, in pixels, found by aligning the two (the borders,
/// where black comes in, left out).
cv::Point2d measured_shift(const cv::Mat& reference, const cv::Mat& frame) {
    cv::Mat warp = cv::Mat::eye(2, 3, CV_32F);
    cv::Mat mask = cv::Mat::zeros(reference.size(), CV_8U);
    mask(cv::Rect(8, 8, reference.cols - 16, reference.rows - 16)) = 255;
    cv::findTransformECC(reference, frame, warp, cv::MOTION_TRANSLATION,
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-6), mask, 1);
    return {warp.at<float>(0, 2), warp.at<float>(1, 2)};
}

TEST(GateWeaveRender, EachFrameShiftsByItsBoundedWeave) {
    constexpr int width = 384, height = 288;
    PluginHost t{KORVELL_PLUGIN_MODULE, plugin_bundle};
    auto instance = still_instance(t, width, height);
    ASSERT_NE(instance, nullptr);
    const auto still = render_frames(*instance, 1);
    ASSERT_EQ(still.size(), 1u);

    // Translation only, without the zoom that hides the borders, at the strongest setting.
    ASSERT_TRUE(set_params(*instance, {{"gateWeaveProfileSelector", "custom"},
                                       {"gateWeavePeriod", "2"},
                                       {"gateWeaveOffset_x", "100"},
                                       {"gateWeaveOffset_y", "100"},
                                       {"gateWeaveRotate", "0"},
                                       {"gateWeaveImpact", "100"},
                                       {"gateWeaveKeepSize", "false"},
                                       {"gateWeaveEnabled", "true"}}));
    std::vector<ofx::host::Frame> frames;
    std::vector<cv::Point2d> weave; // the frame's offset in pixels, as the State gave it
    for (int i = 0; i < 12; ++i) {
        auto frame = render_frames(*instance, 1);
        ASSERT_EQ(frame.size(), 1u);
        frames.push_back(std::move(frame.front()));
        const auto& record = PluginHost::interaction(*instance).working_state().gate_weave;
        weave.emplace_back(record.translate_x * width, record.translate_y * height);
    }
    // A new cycle of the curves starts unmoved.
    ASSERT_EQ(weave.front(), cv::Point2d(0, 0));
    const cv::Mat first = luminance(frames.front());
    double largest = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // The strongest weave moves the picture by at most a 400th of the frame on either axis.
        EXPECT_LE(std::fabs(weave[i].x), width / 400.0);
        EXPECT_LE(std::fabs(weave[i].y), height / 400.0);
        const cv::Point2d shift = measured_shift(first, luminance(frames[i]));
        // Bilinear sampling blurs each frame by its own fraction of a pixel: alignment is good to a tenth.
        EXPECT_NEAR(std::fabs(shift.x), std::fabs(weave[i].x), 0.1);
        EXPECT_NEAR(std::fabs(shift.y), std::fabs(weave[i].y), 0.1);
        largest = std::max({largest, std::fabs(shift.x), std::fabs(shift.y)});
    }
    EXPECT_GT(largest, 0.2) << "the frame should weave";

    std::vector<ofx::host::Frame> crops{enlarged_crop(still.front(), 4, 4, 48, 48, 5)};
    for (std::size_t i = 1; i < 8; ++i) crops.push_back(enlarged_crop(frames[i], 4, 4, 48, 48, 5));
    write_strip("gate_weave", crops);
}

} // namespace
} // namespace korvell::test
