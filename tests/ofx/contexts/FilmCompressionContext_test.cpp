// The film compression panel: its page and parameters and the film compression record it
// writes, through the module with every panel.
#include "ofx/contexts/FilmCompressionContext.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

// PanelTest supplies the instance and the props, children, set, set_all, state_at and render
// helpers used below.
class FilmCompressionPanel : public PanelTest {};

/// The sliders step by the single-precision 0.1 widened to double.
constexpr double step = static_cast<double>(0.1f);

TEST_F(FilmCompressionPanel, PageAndParameters) {
    expect_page(props("filmCompressionGroup"), "Film Compression", "Film Compression", "Processing Film Compression",
                "Film Compression");
    EXPECT_EQ(children("filmCompressionGroup"),
              (std::vector<std::string>{"compressionLevel", "compressionWhitePoint", "compressionToneRange",
                                        "compressionPreserveSaturation", "filmCompressionGroupEnabled"}));
    // Each row is name, two labels, default, minimum, maximum and step. For example, White Point
    // defaults to 100 within 50 to 120.
    const double_param rows[] = {
        {"compressionLevel", "Impact", "Impact", 60, 0, 100, step},
        {"compressionWhitePoint", "White Point", "White Point", 100, 50, 120, step},
        {"compressionToneRange", "Tonal Range", "Tonal Range", 30, 0, 100, step},
        {"compressionPreserveSaturation", "Color Density", "Color Density", 50, 0, 100, step},
    };
    for (const auto& row : rows) expect_double_param(props(row.name), row);
    // The panel's switch is described off by default.
    expect_switch(props("filmCompressionGroupEnabled"), "Enabled", false);
}

// Even with every bit of the second feature word set, the switch's described default must stay 0.
TEST(FilmCompressionContext, SwitchDefaultIgnoresFeatureWord2) {
    InProcessDescriptor d;
    ofx::FilmCompressionContext(0x40000, static_cast<std::int32_t>(0xFFFFFFFF), nullptr, nullptr)
        .define_params(d.desc(), OFX::eContextFilter);
    EXPECT_EQ(d.props("filmCompressionGroupEnabled").int_value(kOfxParamPropDefault), 0);
}

// With these feature words, define_params must declare the page but give it no children, and no
// slider may exist at all.
TEST(FilmCompressionContext, WithoutItsBitOnlyThePage) {
    InProcessDescriptor d;
    ofx::FilmCompressionContext(0x1, 0, nullptr, nullptr).define_params(d.desc(), OFX::eContextFilter);
    EXPECT_TRUE(d.children("filmCompressionGroup").empty());
    EXPECT_EQ(d.params().find("compressionLevel"), nullptr);
}

TEST_F(FilmCompressionPanel, FreshInstanceWritesTheDefaults) {
    // A fresh instance's first frame carries the slider defaults of 60, 100, 30 and 50, with the
    // switch off.
    const auto& c = state_at().film_compression;
    EXPECT_FALSE(c.enabled);
    EXPECT_EQ(c.impact.value, 60.0f);
    EXPECT_EQ(c.white_point.value, 100.0f);
    EXPECT_EQ(c.range.value, 30.0f);
    EXPECT_EQ(c.color_density.value, 50.0f);
}

TEST_F(FilmCompressionPanel, ParametersDriveTheRecord) {
    ASSERT_TRUE(set_all({
        {"filmCompressionGroupEnabled", "true"},
        {"compressionLevel", "42.5"},
        {"compressionWhitePoint", "110"},
        {"compressionToneRange", "12.25"},
        {"compressionPreserveSaturation", "80"},
    }));
    // The record read at time 2 must hold the set values exactly, each as a float.
    const State s = state_at(2);
    const auto& c = s.film_compression;
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.impact.value, 42.5f);
    EXPECT_EQ(c.white_point.value, 110.0f);
    EXPECT_EQ(c.range.value, 12.25f);
    EXPECT_EQ(c.color_density.value, 80.0f) << "Color Density writes the density, not a saturation";
    EXPECT_EQ(c.impact.out_max, 1.0f) << "only the values are written";
    EXPECT_TRUE(s.film.compression_enabled) << "the film record's switch belongs to the input panel";
}

TEST(FilmCompressionContext, WithoutItsSwitchTheRecordIsOff) {
    // No instance owner is given, so the context has no parameters to read.
    ofx::FilmCompressionContext context(0x40000, 0, nullptr, nullptr);
    State given;
    given.film_compression.enabled = true;
    given.film_compression.impact.value = 5;
    // Absent the switch, the record is turned off, but absent sliders keep 5 and the other given
    // values.
    const State s = context.update_state(given, 0);
    EXPECT_FALSE(s.film_compression.enabled);
    EXPECT_EQ(s.film_compression.impact.value, 5.0f) << "absent sliders leave their values";
}

TEST_F(FilmCompressionPanel, DisableAllToolsSwitchesCompressionOff) {
    ASSERT_TRUE(set("filmCompressionGroupEnabled", "true"));
    // Here the change is user-edited, unlike the plugin-edited one the film breath test ignores,
    // so Disable All Tools acts on this panel.
    ASSERT_EQ(instance().instance_changed("allDisableButton", kOfxTypeParameter, kOfxChangeUserEdited),
              kOfxStatReplyDefault);
    EXPECT_EQ(instance().param_value("filmCompressionGroupEnabled"), "false");
    EXPECT_FALSE(state_at().film_compression.enabled);
}

// Only the panel's switch and Impact change between the two renders of the same card.
TEST_F(FilmCompressionPanel, RenderPressesTheHighlightsDown) {
    const Frame card = panel_card();
    const Frame before = render(card);
    ASSERT_TRUE(set("filmCompressionGroupEnabled", "true"));
    ASSERT_TRUE(set("compressionLevel", "100"));
    const Frame after = render(card);
    write_panel_picture("compression_before", before);
    write_panel_picture("compression_after", after);
    ASSERT_EQ(after.width, card.width);
    // Only the top half of the card is measured, keeping 4 rows clear of its top and bottom edges.
    const int w = card.width, rows = card.height / 2;
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // Highlights of the ramp come down; its shadows stay.
        EXPECT_LT(block_mean(after, c, w * 3 / 4, w * 9 / 10, 4, rows - 4),
                  block_mean(before, c, w * 3 / 4, w * 9 / 10, 4, rows - 4) - 0.03f);
        // Columns from 1/20 to 1/8 of the width must stay within 0.01 of the first render.
        EXPECT_NEAR(block_mean(after, c, w / 20, w / 8, 4, rows - 4), block_mean(before, c, w / 20, w / 8, 4, rows - 4),
                    0.01f);
    }
}

} // namespace
} // namespace korvell::test
