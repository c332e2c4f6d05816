/*
 * Tests host profiles, which set the OpenFX version a Host presents to plug-ins. Each profile's
 * name maps back to the same profile. Under the 1.4 profile the host refuses the 1.5 string-choice
 * property and parameter type and the no-spatial-awareness property. It also reports API minor
 * version 4 and answers log and warning messages with kOfxStatReplyDefault. Faults given in
 * HostOptions apply on top of either profile.
 */
#include "tools/ofx-host/HostProfile.h"

#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxMessage.h"
#include "ofx/api/OfxParam.h"
#include "ofx/api/OfxProperty.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

namespace korvell::ofx::host {
namespace {

TEST(HostProfile, NamesOfTheCommandLine) {
    for (HostProfile profile : {HostProfile::openfx_1_5, HostProfile::openfx_1_4}) {
        SCOPED_TRACE(host_profile_name(profile));
        EXPECT_EQ(host_profile_from_name(host_profile_name(profile)), profile);
    }
    // Lookup is exact and case-sensitive, so near misses give no profile.
    for (const char* other : {"", "openfx-1.3", "OpenFX-1.4", "1.4"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(host_profile_from_name(other));
    }
}

// What a plug-in sees through the suites of each profile's host.
TEST(HostProfile, WhatThePlugInSees) {
    struct row {
        HostProfile profile;
        // The statuses each profile's host must return for the calls below, and its API minor
        // version.
        OfxStatus new_property, str_choice_param, log_reply, error_reply;
        int api_minor;
    };
    for (const row& r : {row{HostProfile::openfx_1_5, kOfxStatOK, kOfxStatOK, kOfxStatOK, kOfxStatOK, 5},
                         row{HostProfile::openfx_1_4, kOfxStatErrUnknown, kOfxStatErrUnknown, kOfxStatReplyDefault,
                             kOfxStatOK, 4}}) {
        SCOPED_TRACE(host_profile_name(r.profile));
        HostOptions options;
        options.profile = r.profile;
        // The profile's refusals and the options' own faults add up.
        options.property_faults = {{kOfxImageEffectPropSupportsTiles, kOfxStatErrValue}};
        Host host(options);
        const auto* property = static_cast<const OfxPropertySuiteV1*>(host.fetch_suite(kOfxPropertySuite, 1));
        const auto* parameter = static_cast<const OfxParameterSuiteV1*>(host.fetch_suite(kOfxParameterSuite, 1));
        const auto* message = static_cast<const OfxMessageSuiteV1*>(host.fetch_suite(kOfxMessageSuite, 1));
        ASSERT_TRUE(property && parameter && message);

        int value = -1;
        EXPECT_EQ(property->propGetInt(host.ofx_host()->host, kOfxParamHostPropSupportsStrChoice, 0, &value),
                  r.new_property);
        // Index 1 of the API version property is the minor version.
        EXPECT_EQ(property->propGetInt(host.ofx_host()->host, kOfxPropAPIVersion, 1, &value), kOfxStatOK);
        EXPECT_EQ(value, r.api_minor);
        EXPECT_EQ(property->propGetInt(host.ofx_host()->host, kOfxImageEffectPropSupportsTiles, 0, &value),
                  kOfxStatErrValue);

        // The true argument makes a descriptor, whose parameter set and properties are defined
        // below.
        auto effect = make_effect(host, true, effect_descriptor_schema());
        OfxParamSetHandle params = effect->params.handle();
        OfxPropertySetHandle props = nullptr;
        EXPECT_EQ(parameter->paramDefine(params, kOfxParamTypeStrChoice, "look", &props), r.str_choice_param);
        EXPECT_EQ(parameter->paramDefine(params, kOfxParamTypeChoice, "mode", &props), kOfxStatOK);
        EXPECT_EQ(property->propSetString(effect->props->handle(), kOfxImageEffectPropNoSpatialAwareness, 0, "true"),
                  r.new_property);

        // The three messages are sent through the effect handle. Log and warning get the profile's
        // reply, error gets OK, and all three are recorded in host.messages().
        EXPECT_EQ(message->message(effect.get(), kOfxMessageLog, "id", "%s", "text"), r.log_reply);
        EXPECT_EQ(message->message(effect.get(), kOfxMessageWarning, "id", "%s", "text"), r.log_reply);
        EXPECT_EQ(message->message(effect.get(), kOfxMessageError, "id", "%s", "text"), r.error_reply);
        EXPECT_EQ(host.messages().size(), 3u);
        // Only the 1.5 profile offers OpenCL images.
        EXPECT_EQ(offers_opencl_images(r.profile), r.profile == HostProfile::openfx_1_5);
    }
}

} // namespace
} // namespace korvell::ofx::host
