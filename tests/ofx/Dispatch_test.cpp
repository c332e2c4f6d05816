/*
 * Drives the plug-in's action dispatch through TestPluginHost and checks the statuses it returns,
 * the properties it writes into the out sets, and the lines it logs. The first tests cover the
 * module entry points: the single plug-in record, the counting of Load and Unload, the null checks
 * on handles, and unknown actions or contexts. The DispatchInstance fixture builds one instance
 * per test and sends each action through that instance's effect handle. Parameters set on the
 * instance pick which branch of the plug-in's code answers, and each table row pairs one setting
 * with its expected status and output.
 */
#include "ofx/api/OfxImageEffect.h"
#include "tests/ofx/TestPluginHost.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvell::test {
namespace {

using ofx::host::double_prop;
using ofx::host::int_prop;
using ofx::host::PropertySet;
using ofx::host::string_prop;

// Warning lines name the plug-in by its identifier followed by its major and minor version, here
// "org.korvell.test.copy" with 1 and 2.
constexpr const char* uid = "org.korvell.test.copy12";

TEST(Dispatch, EntryPointsListOneRecordAndRefuseOtherIndices) {
    TestPluginHost t;
    EXPECT_EQ(t.module().plugin_count(), 1);
    OfxPlugin* record = t.module().plugin(0);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->pluginApi, "OfxImageEffectPluginAPI");
    EXPECT_EQ(record->apiVersion, 1);
    EXPECT_STREQ(record->pluginIdentifier, "org.korvell.test.copy");
    EXPECT_EQ(record->pluginVersionMajor, 1u);
    EXPECT_EQ(record->pluginVersionMinor, 2u);
    // Asking again gives back the same record pointer, not a new copy.
    EXPECT_EQ(t.module().plugin(0), record);

    // Indices past the end and negative ones both give null; only the line for index 1 is checked.
    for (int nth : {1, 7, -1}) {
        SCOPED_TRACE(nth);
        EXPECT_EQ(t.module().plugin(nth), nullptr);
    }
    EXPECT_TRUE(t.logged("ERROR : Host attempted to get plugin 1, when there is only 1 plugin(s), so it should "
                         "have asked for 0."));
}

TEST(Dispatch, UnloadKeepsTheRecordAndNeverCountsBelowZero) {
    TestPluginHost t;
    OfxPlugin* record = t.module().plugin(0);
    // An Unload with no Load before it still answers OK, but it logs a warning instead of letting
    // the count drop below zero.
    EXPECT_EQ(t.plugin().unload(), kOfxStatOK);
    EXPECT_TRUE(t.logged(std::string("WARNING : OFX Plugin '") + uid + "' is already unloaded."));

    // The count goes to one, and then two Unloads take it to zero and past it; both answer OK.
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    ASSERT_EQ(t.plugin().describe(), kOfxStatOK);
    EXPECT_EQ(t.plugin().unload(), kOfxStatOK);
    EXPECT_EQ(t.plugin().unload(), kOfxStatOK);

    // The host may still hold the record: it is the same one, with the same fields.
    OfxPlugin* again = t.module().plugin(0);
    // The record survives any number of Unloads, so a host that kept the pointer still reads valid
    // fields.
    EXPECT_EQ(again, record);
    EXPECT_STREQ(again->pluginIdentifier, "org.korvell.test.copy");
    EXPECT_EQ(again->mainEntry, record->mainEntry);

    // Back at one Load, the plug-in works as before.
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    EXPECT_EQ(t.plugin().describe(), kOfxStatOK);
    EXPECT_EQ(t.plugin().describe_in_context(kOfxImageEffectContextFilter), kOfxStatOK);
    EXPECT_EQ(t.plugin().unload(), kOfxStatOK);
}

// The host sends no Unload after a failed Load, so a Load that fails in the factory must not
// stay counted: the host's next Load and Unload bring the module back to unloaded.
TEST(Dispatch, LoadFailingInTheFactoryIsNotCounted) {
    TestPluginHost t;
    {
        // ScopedEnv sets the variable only for this block, so only this one Load fails inside the
        // factory.
        ScopedEnv fail("KORVELL_TEST_COPY_FAIL_LOAD", "1");
        EXPECT_EQ(t.plugin().load(), kOfxStatFailed);
    }
    // The failed Load was not counted, so this Load brings the count to one and the Unload brings
    // it back to zero without a warning; only the second Unload warns.
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    EXPECT_EQ(t.plugin().unload(), kOfxStatOK);
    const std::string warning = std::string("WARNING : OFX Plugin '") + uid + "' is already unloaded.";
    EXPECT_FALSE(t.logged(warning));
    EXPECT_EQ(t.plugin().unload(), kOfxStatOK);
    EXPECT_TRUE(t.logged(warning));
}

TEST(Dispatch, ChecksHandlesOfEachAction) {
    TestPluginHost t;
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    auto effect = ofx::host::make_effect(t.host(), true, ofx::host::effect_descriptor_schema());
    PropertySet in("arguments", {});

    // A null effect handle on Describe is refused with bad handle before the plug-in runs.
    EXPECT_EQ(t.plugin().call(kOfxActionDescribe, nullptr, nullptr, nullptr), kOfxStatErrBadHandle);
    EXPECT_TRUE(t.logged("ERROR : 'Handle passed to 'OfxActionDescribe' is null."));

    // An inArgs that should be null is only warned about, and the action still succeeds.
    EXPECT_EQ(t.plugin().call(kOfxActionDescribe, effect->handle(), &in, nullptr), kOfxStatOK);
    EXPECT_TRUE(t.logged("WARNING : 'inArgs' Handle passed to 'OfxActionDescribe' is not null."));

    // All three missing: every line first, then "bad handle".
    EXPECT_EQ(t.plugin().call(kOfxImageEffectActionIsIdentity, nullptr, nullptr, nullptr), kOfxStatErrBadHandle);
    // Both missing arguments are logged before the call returns bad handle, so one call reports
    // every problem.
    EXPECT_TRUE(t.logged("ERROR : 'inArgs' handle passed to 'OfxImageEffectActionIsIdentity' is null."));
    EXPECT_TRUE(t.logged("ERROR : 'outArgs' handle passed to 'OfxImageEffectActionIsIdentity' is null."));
}

TEST(Dispatch, UnknownAndNullActionsAnswerDefault) {
    TestPluginHost t;
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    // An unknown action gets the default reply rather than a failure, together with an error line.
    EXPECT_EQ(t.plugin().call("OfxActionNoSuchThing", nullptr, nullptr, nullptr), kOfxStatReplyDefault);
    EXPECT_TRUE(t.logged("ERROR : Unknown action 'OfxActionNoSuchThing'."));
    EXPECT_EQ(t.plugin().call(nullptr, nullptr, nullptr, nullptr), kOfxStatReplyDefault);
    EXPECT_TRUE(t.logged("ERROR : Requested action was a null pointer."));
}

TEST(Dispatch, InstanceActionsWithoutInstanceDataAnswerBadHandle) {
    TestPluginHost t;
    ASSERT_TRUE(t.describe());
    // The host builds the instance itself and never sends a create-instance action, so the
    // plug-in's instance data pointer in the properties stays null.
    auto effect = ofx::host::make_effect(t.host(), false, ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
    PropertySet in("render arguments", {double_prop(kOfxPropTime, 1, {0})});

    // Render and purge caches both refuse the missing instance data with bad handle.
    EXPECT_EQ(t.plugin().call(kOfxImageEffectActionRender, effect->handle(), &in, nullptr), kOfxStatErrBadHandle);
    EXPECT_EQ(t.plugin().call(kOfxActionPurgeCaches, effect->handle(), nullptr, nullptr), kOfxStatErrBadHandle);
    EXPECT_TRUE(t.logged("ERROR : Instance data handle in effect instance properties is NULL!"));
    // Destroying nothing is not an error.
    EXPECT_EQ(t.plugin().call(kOfxActionDestroyInstance, effect->handle(), nullptr, nullptr), kOfxStatOK);
}

TEST(Dispatch, DescribingTwiceAndUnknownContexts) {
    TestPluginHost t;
    ASSERT_TRUE(t.describe());
    // A second description replaces the first (the leak check of the sanitizer build sees the rest).
    EXPECT_EQ(t.plugin().describe(), kOfxStatOK);
    EXPECT_EQ(t.plugin().describe_in_context(kOfxImageEffectContextFilter), kOfxStatOK);

    // An unknown context name makes the describe fail and names the context in the log.
    EXPECT_EQ(t.plugin().describe_in_context("OfxImageEffectContextBogus"), kOfxStatFailed);
    EXPECT_TRUE(t.logged("ERROR : Unknown image effect context 'OfxImageEffectContextBogus'"));
}

class DispatchInstance : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before its body runs, so the body can always rely on a
        // non-null instance.
        instance = t.ramp_instance();
        ASSERT_NE(instance, nullptr);
    }
    // The instance is released here, while the host in t is still alive.
    void TearDown() override { instance.reset(); }

    // Every action goes through the same effect handle, so the tests only pass the action and the
    // argument sets.
    OfxStatus call(const char* action, PropertySet* in, PropertySet* out) {
        return t.plugin().call(action, instance->effect().handle(), in, out);
    }

    TestPluginHost t;
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_F(DispatchInstance, IsIdentityWritesTheClipOnlyWhenOneIsNamed) {
    struct row {
        const char* mode;
        OfxStatus status;
        const char* name;
    };
    // Only mode "1" names a clip: the result is OK, the name Source, and the time copied from the
    // input (3). Modes "0" and "2" leave both out values as seeded ("untouched" and -1).
    for (const row& r : {row{"0", kOfxStatReplyDefault, "untouched"}, row{"1", kOfxStatOK, "Source"},
                         row{"2", kOfxStatReplyDefault, "untouched"}}) {
        SCOPED_TRACE(r.mode);
        instance->set_param("mode", r.mode);
        PropertySet in("is identity arguments", {double_prop(kOfxPropTime, 1, {3}),
                                                 double_prop(kOfxImageEffectPropRenderScale, 2, {1, 1}),
                                                 int_prop(kOfxImageEffectPropRenderWindow, 4, {0, 0, 64, 48}),
                                                 string_prop(kOfxImageEffectPropFieldToRender, 1, {"OfxFieldNone"})});
        PropertySet out("is identity results",
                        {string_prop(kOfxPropName, 1, {"untouched"}), double_prop(kOfxPropTime, 1, {-1})});
        EXPECT_EQ(call(kOfxImageEffectActionIsIdentity, &in, &out), r.status);
        EXPECT_EQ(out.string_value(kOfxPropName), r.name);
        EXPECT_EQ(out.double_value(kOfxPropTime), r.status == kOfxStatOK ? 3.0 : -1.0);
    }
}

TEST_F(DispatchInstance, FramesNeededWritesInputClipsOnly) {
    // The out set declares both clip ranges with zero values, so anything found afterwards was
    // written by the plug-in; the lambda hands back the status and the source range.
    auto frames = [&](const char* count, std::vector<double>& written) {
        instance->set_param("count", count);
        PropertySet in("frames needed arguments", {double_prop(kOfxPropTime, 1, {5})});
        PropertySet out("frames needed results", {double_prop("OfxImageClipPropFrameRange_Source", 0, {}),
                                                  double_prop("OfxImageClipPropFrameRange_Output", 0, {})});
        const OfxStatus status = call(kOfxImageEffectActionGetFramesNeeded, &in, &out);
        written = out.doubles("OfxImageClipPropFrameRange_Source");
        // The output clip's range stays empty at every count, because only input clips get frames
        // written.
        EXPECT_TRUE(out.doubles("OfxImageClipPropFrameRange_Output").empty());
        return status;
    };
    std::vector<double> written;
    // With count "1" the plug-in keeps the default answer and writes nothing.
    EXPECT_EQ(frames("1", written), kOfxStatReplyDefault);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(frames("2", written), kOfxStatOK);
    EXPECT_EQ(written, (std::vector<double>{0, 0, 2, 4}));
}

TEST_F(DispatchInstance, RegionsAndDomains) {
    PropertySet roi_in("regions of interest arguments",
                       {double_prop(kOfxPropTime, 1, {0}), double_prop(kOfxImageEffectPropRenderScale, 2, {1, 1}),
                        double_prop(kOfxImageEffectPropRegionOfInterest, 4, {10, 20, 30, 40})});
    PropertySet roi_out("regions of interest results", {double_prop("OfxImageClipPropRoI_Source", 4, {})});
    EXPECT_EQ(call(kOfxImageEffectActionGetRegionsOfInterest, &roi_in, &roi_out), kOfxStatOK);
    // The region is grown by one on each side: 10,20,30,40 becomes 9,19,31,41.
    EXPECT_EQ(roi_out.doubles("OfxImageClipPropRoI_Source"), (std::vector<double>{9, 19, 31, 41}));

    PropertySet rod_in("region of definition arguments",
                       {double_prop(kOfxPropTime, 1, {0}), double_prop(kOfxImageEffectPropRenderScale, 2, {1, 1})});
    PropertySet rod_out("region of definition results", {double_prop(kOfxImageEffectPropRegionOfDefinition, 4, {})});
    // At the fixture's count the plug-in answers default; setting count to 4 makes it write
    // 1,2,30,40, taking the first two values from the count branch and the last two from the
    // earlier region.
    EXPECT_EQ(call(kOfxImageEffectActionGetRegionOfDefinition, &rod_in, &rod_out), kOfxStatReplyDefault);
    instance->set_param("count", "4");
    EXPECT_EQ(call(kOfxImageEffectActionGetRegionOfDefinition, &rod_in, &rod_out), kOfxStatOK);
    EXPECT_EQ(rod_out.doubles(kOfxImageEffectPropRegionOfDefinition), (std::vector<double>{1, 2, 30, 40}));

    PropertySet domain_out("time domain results", {double_prop(kOfxImageEffectPropFrameRange, 2, {})});
    // The time domain is still answered with 0 to 10 on this filter effect, but an error line
    // notes that the action is meant for general-context effects.
    EXPECT_EQ(call(kOfxImageEffectActionGetTimeDomain, nullptr, &domain_out), kOfxStatOK);
    EXPECT_EQ(domain_out.doubles(kOfxImageEffectPropFrameRange), (std::vector<double>{0, 10}));
    EXPECT_TRUE(t.logged("ERROR : Calling kOfxImageEffectActionGetTimeDomain on an effect that is not a general "
                         "context effect."));

    EXPECT_EQ(instance->get_clip_preferences(), kOfxStatReplyDefault);
}

TEST_F(DispatchInstance, InstanceChangedReachesParamsAndClips) {
    // Clearing first leaves only the two messages sent by the calls below.
    t.host().clear_messages();
    EXPECT_EQ(instance->instance_changed("Source", kOfxTypeClip, kOfxChangeUserEdited), kOfxStatReplyDefault);
    EXPECT_EQ(instance->instance_changed("gain", kOfxTypeParameter, kOfxChangeTime), kOfxStatReplyDefault);
    const auto messages = t.host().messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].id, "changedClip");
    EXPECT_EQ(messages[0].text, "Source");
    // The parameter message carries the reason as a number, and kOfxChangeTime shows up as 2.
    EXPECT_EQ(messages[1].text, "gain reason 2");

    // An unknown object type is only logged and answers default, while an unknown reason fails the
    // call.
    EXPECT_EQ(instance->instance_changed("x", "OfxTypeBogus", kOfxChangeUserEdited), kOfxStatReplyDefault);
    EXPECT_TRUE(t.logged("ERROR : Instance Changed called with unknown type 'OfxTypeBogus' of object 'x'"));
    EXPECT_EQ(instance->instance_changed("gain", kOfxTypeParameter, "OfxChangeBogus"), kOfxStatFailed);
    EXPECT_TRUE(t.logged("ERROR : Unknown instance changed reason 'OfxChangeBogus'"));
}

TEST_F(DispatchInstance, ExceptionsBecomeStatuses) {
    struct row {
        const char* label;
        OfxStatus status;
    };
    // The label parameter makes the render throw: a runtime error turns into a plain failure, and
    // a suite exception turns into its own status, here ErrFormat.
    for (const row& r : {row{"throw-runtime", kOfxStatFailed}, row{"throw-suite", kOfxStatErrFormat}}) {
        SCOPED_TRACE(r.label);
        instance->set_param("label", r.label);
        EXPECT_EQ(instance->render({}).status, r.status);
    }
    // A render whose arguments lack the required time: the host is missing a feature.
    PropertySet in("render arguments", {double_prop(kOfxImageEffectPropRenderScale, 2, {1, 1})});
    // A render with no time in its arguments is answered as a missing host feature instead of
    // running.
    EXPECT_EQ(call(kOfxImageEffectActionRender, &in, nullptr), kOfxStatErrMissingHostFeature);
}

TEST_F(DispatchInstance, SequenceAndEditActionsAnswerDefault) {
    PropertySet sequence("sequence arguments", {double_prop(kOfxImageEffectPropFrameRange, 2, {0, 4}),
                                                double_prop(kOfxImageEffectPropFrameStep, 1, {1}),
                                                double_prop(kOfxImageEffectPropRenderScale, 2, {1, 1}),
                                                int_prop(kOfxPropIsInteractive, 1, {0})});
    EXPECT_EQ(call(kOfxImageEffectActionBeginSequenceRender, &sequence, nullptr), kOfxStatReplyDefault);
    EXPECT_EQ(call(kOfxImageEffectActionEndSequenceRender, &sequence, nullptr), kOfxStatReplyDefault);
    // Each edit and cache action is accepted with the default reply, with no arguments given.
    for (const char* action : {kOfxActionBeginInstanceEdit, kOfxActionEndInstanceEdit, kOfxActionPurgeCaches,
                               kOfxActionSyncPrivateData}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(call(action, nullptr, nullptr), kOfxStatReplyDefault);
    }
}

} // namespace
} // namespace korvell::test
