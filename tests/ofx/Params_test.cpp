/*
 * Checks what the test plug-in's describe action leaves on the host's descriptors, for the effect,
 * its clips and one parameter of each kind, and that parameter edits made by the host reach a
 * filter instance and come back as host messages. Each test builds its own TestPluginHost, and
 * describe must succeed before context_descriptor or create_instance is used.
 */
#include "ofx/api/OfxImageEffect.h"
#include "tests/ofx/TestPluginHost.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

TEST(Describe, EffectAndClipsAsTheHostSeesThem) {
    TestPluginHost t;
    ASSERT_TRUE(t.describe());
    const auto& props = *t.plugin().descriptor()->props;
    EXPECT_EQ(props.string_value(kOfxPropLabel), "Korvell Test Copy");
    EXPECT_EQ(props.string_value(kOfxPropShortLabel), "Test Copy");
    // The version is stored as two ints, major then minor.
    EXPECT_EQ(props.ints(kOfxPropVersion), (std::vector<int>{1, 2}));
    EXPECT_EQ(props.string_value(kOfxImageEffectPluginPropGrouping), "Korvell Tests");
    EXPECT_EQ(props.strings(kOfxImageEffectPropSupportedContexts),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(props.strings(kOfxImageEffectPropSupportedPixelDepths), (std::vector<std::string>{kOfxBitDepthFloat}));
    EXPECT_EQ(props.string_value(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderInstanceSafe);
    EXPECT_EQ(props.string_value(kOfxImageEffectPropOpenCLRenderSupported), "true");
    EXPECT_EQ(props.string_value(kOfxImageEffectPropNoSpatialAwareness), "false");
    EXPECT_EQ(props.int_value(kOfxImageEffectPropSupportsTiles), 0);

    const auto* filter = t.plugin().context_descriptor(kOfxImageEffectContextFilter);
    ASSERT_NE(filter, nullptr);
    // Clips are listed in the order the plug-in defined them, Source before Output.
    EXPECT_EQ(filter->clip_order, (std::vector<std::string>{"Source", "Output"}));
    for (const auto& name : filter->clip_order) {
        SCOPED_TRACE(name);
        const auto& clip = *filter->clips.at(name)->props;
        EXPECT_EQ(clip.strings(kOfxImageEffectPropSupportedComponents), (std::vector<std::string>{kOfxImageComponentRGBA}));
        EXPECT_EQ(clip.int_value(kOfxImageEffectPropSupportsTiles), 0);
    }
}

TEST(Describe, OneParameterOfEachKind) {
    TestPluginHost t;
    ASSERT_TRUE(t.describe());
    const auto& params = t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params;
    // Definition order; the page comes first and every later parameter is its child.
    const std::vector<std::string> order{"testPage", "count", "gain", "offset", "enabled", "mode", "profile", "label", "resetButton"};
    ASSERT_EQ(params.order, order);
    // types[i] is the expected type of order[i].
    const std::vector<std::string> types{kOfxParamTypePage,     kOfxParamTypeInteger, kOfxParamTypeDouble,
                                         kOfxParamTypeDouble2D, kOfxParamTypeBoolean, kOfxParamTypeChoice,
                                         kOfxParamTypeStrChoice, kOfxParamTypeString, kOfxParamTypePushButton};
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(params.find(order[i])->type, types[i]);
    }
    // The page's children are exactly the rest of the list, in the same order.
    EXPECT_EQ(params.find("testPage")->props->strings(kOfxParamPropPageChild),
              std::vector<std::string>(order.begin() + 1, order.end()));

    const auto& gain = *params.find("gain")->props;
    EXPECT_EQ(gain.string_value(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
    EXPECT_EQ(gain.doubles(kOfxParamPropMax), (std::vector<double>{4.0}));
    EXPECT_EQ(params.find("offset")->props->doubles(kOfxParamPropDefault), (std::vector<double>{0.25, 0.75}));
    // The minimum is kept per dimension, one value for each of the two components.
    EXPECT_EQ(params.find("offset")->props->doubles(kOfxParamPropMin), (std::vector<double>{-1, -1}));
    EXPECT_EQ(params.find("enabled")->props->int_value(kOfxParamPropAnimates), 0);
    // The hint holds a heading, a blank line, then one line per option.
    EXPECT_EQ(params.find("mode")->props->string_value(kOfxParamPropHint),
              "How to render\n\nCopy: renders a copy\nIdentity: passes the source on");
    EXPECT_EQ(params.find("profile")->props->strings(kOfxParamPropChoiceEnum), (std::vector<std::string>{"custom", "kodak"}));
    EXPECT_EQ(params.find("profile")->props->strings(kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Custom", "Kodak 2383"}));
    EXPECT_EQ(params.find("resetButton")->props->string_value(kOfxPropLongLabel), "Reset count and gain");
}

TEST(Parameters, ChangesReachTheInstance) {
    TestPluginHost t;
    ASSERT_TRUE(t.describe());
    auto instance = t.plugin().create_instance(kOfxImageEffectContextFilter);
    ASSERT_NE(instance, nullptr);
    // Values read back as text; the 2D offset is its components joined by a comma.
    EXPECT_EQ(instance->param_value("gain"), "1");
    EXPECT_EQ(instance->param_value("offset"), "0.25,0.75");
    // The string choice reads back as its id, not its label.
    EXPECT_EQ(instance->param_value("profile"), "custom");

    t.host().clear_messages();
    const std::pair<const char*, const char*> edits[] = {
        {"count", "7"}, {"gain", "0.5"}, {"offset", "0.1,-0.2"}, {"enabled", "false"},
        {"mode", "1"},  {"profile", "kodak"}, {"label", "hello"},
    };
    for (const auto& [name, value] : edits) {
        SCOPED_TRACE(name);
        // Each edit must return kOfxStatReplyDefault and read back exactly the text written.
        EXPECT_EQ(instance->set_param(name, value), kOfxStatReplyDefault);
        EXPECT_EQ(instance->param_value(name), value);
    }
    const auto messages = t.host().messages();
    // One log message per edit, the first being "count reason 0", where reason 0 is a user edit.
    ASSERT_EQ(messages.size(), std::size(edits));
    EXPECT_EQ(messages[0].type, "OfxMessageLog");
    EXPECT_EQ(messages[0].text, "count reason 0");

    // The reset button's handler writes values back through the host.
    EXPECT_EQ(instance->set_param("resetButton", ""), kOfxStatReplyDefault);
    EXPECT_EQ(instance->param_value("count"), "0");
    EXPECT_EQ(instance->param_value("gain"), "1");

    // An unknown name gives kOfxStatErrUnknown; text that does not parse as the parameter's type
    // gives kOfxStatErrValue.
    EXPECT_EQ(instance->set_param("nothing", "1"), kOfxStatErrUnknown);
    EXPECT_EQ(instance->set_param("gain", "lots"), kOfxStatErrValue);
}

TEST(Parameters, MessagesReachTheHostAsText) {
    TestPluginHost t;
    ASSERT_TRUE(t.describe());
    auto instance = t.plugin().create_instance(kOfxImageEffectContextFilter);
    ASSERT_NE(instance, nullptr);
    t.host().clear_messages();
    // Conversions in a message are text, never read by the host as a format.
    instance->set_param("label", "say:100% of %s at %d");
    const auto messages = t.host().messages();
    // The first message is the change log for label; the second is the warning.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].type, "OfxMessageWarning");
    EXPECT_EQ(messages[1].id, "say");
    // Percent conversions arrive verbatim in the text.
    EXPECT_EQ(messages[1].text, "100% of %s at %d");
}

TEST(Parameters, HostWithoutMessageFunctionFailsTheChange) {
    ofx::host::HostOptions options;
    // The host offers no message function, so the change handler cannot send its log message and
    // the change fails with kOfxStatErrUnsupported.
    options.missing_functions = {"message"};
    TestPluginHost t(options);
    ASSERT_TRUE(t.describe());
    auto instance = t.plugin().create_instance(kOfxImageEffectContextFilter);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->set_param("count", "2"), kOfxStatErrUnsupported);
}

} // namespace
} // namespace korvell::test
