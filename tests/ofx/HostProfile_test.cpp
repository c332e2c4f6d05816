// The test plug-in on hosts of both generations: an OpenFX 1.4 host knows no 1.5 property and
// has no string-choice parameters, and the plug-in runs there unchanged.
#include "ofx/api/OfxImageEffect.h"
#include "tests/ofx/TestPluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace korvell::test {
namespace {

using ofx::host::HostOptions;
using ofx::host::HostProfile;
using ofx::host::RenderRequest;

HostOptions profile_options(HostProfile profile) {
    HostOptions options;
    options.profile = profile;
    return options;
}

std::vector<std::string> lines_with(const TestPluginHost& t, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& line : t.log_lines())
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

class OnEachProfile : public ::testing::TestWithParam<HostProfile> {
protected:
    void SetUp() override {
        instance = t.ramp_instance();
        ASSERT_NE(instance, nullptr);
        t.host().clear_messages();
    }
    void TearDown() override { instance.reset(); }

    /// What the plug-in reads back after one edit of its string choice (see CopyPlugin).
    std::string edit_profile(const std::string& command) {
        t.host().clear_messages();
        EXPECT_EQ(instance->set_param("label", "profile:" + command), kOfxStatReplyDefault);
        for (const auto& m : t.host().messages())
            if (m.id == "profile") return m.text;
        return "no report";
    }

    bool is_1_4() const { return GetParam() == HostProfile::openfx_1_4; }

    TestPluginHost t{profile_options(GetParam())};
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_P(OnEachProfile, DescribesStringChoicesAsTheHostCanKeepThem) {
    const auto& profile = *t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params.find("profile");
    EXPECT_EQ(profile.type, is_1_4() ? kOfxParamTypeChoice : kOfxParamTypeStrChoice);
    EXPECT_EQ(profile.props->strings(kOfxParamPropChoiceOption), (std::vector<std::string>{"Custom", "Kodak 2383"}));
    EXPECT_EQ(profile.props->string_value(kOfxPropLabel), "Profile");
    if (is_1_4()) {
        EXPECT_EQ(profile.props->int_value(kOfxParamPropDefault), 0);
    } else {
        EXPECT_EQ(profile.props->strings(kOfxParamPropChoiceEnum), (std::vector<std::string>{"custom", "kodak"}));
        EXPECT_EQ(profile.props->string_value(kOfxParamPropDefault), "custom");
    }
    // The 1.5 property the 1.4 host refused did not stop the description.
    const auto& effect = *t.plugin().descriptor()->props;
    EXPECT_EQ(effect.string_value(kOfxImageEffectPropOpenCLRenderSupported), is_1_4() ? "false" : "true");
}

TEST_P(OnEachProfile, StringChoiceWorksByIdInThePlugIn) {
    // What the plug-in reads back and what the host keeps: the id on a 1.5 host, the index on a
    // 1.4 host. They differ only where a host of string choices keeps what a choice cannot.
    struct step {
        const char* command;
        const char* read_1_5;
        const char* host_1_5;
        const char* read_1_4;
        const char* host_1_4;
    };
    const step steps[] = {
        {"set:agfa", "profile agfa, 2 options, default custom", "agfa", "profile custom, 2 options, default custom", "0"},
        {"set:kodak", "profile kodak, 2 options, default custom", "kodak", "profile kodak, 2 options, default custom", "1"},
        // A 1.4 host returns a choice whose list is emptied to option 0.
        {"reset", "profile kodak, 0 options, default custom", "kodak", "profile , 0 options, default custom", "0"},
        // The chosen and the default option come back where the new list puts them.
        {"append:kodak:Kodak 2383", "profile kodak, 1 options, default custom", "kodak",
         "profile kodak, 1 options, default custom", "0"},
        {"append:custom:Custom", "profile kodak, 2 options, default custom", "kodak",
         "profile kodak, 2 options, default custom", "0"},
        {"append:fuji:Fuji Eterna", "profile kodak, 3 options, default custom", "kodak",
         "profile kodak, 3 options, default custom", "0"},
        {"default:fuji", "profile kodak, 3 options, default fuji", "kodak", "profile kodak, 3 options, default fuji", "0"},
        {"set:custom", "profile custom, 3 options, default fuji", "custom", "profile custom, 3 options, default fuji", "1"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(edit_profile(s.command), is_1_4() ? s.read_1_4 : s.read_1_5);
        EXPECT_EQ(instance->param_value("profile"), is_1_4() ? s.host_1_4 : s.host_1_5);
    }
    const auto& props = *instance->effect().params.find("profile")->props;
    EXPECT_EQ(props.strings(kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Kodak 2383", "Custom", "Fuji Eterna"}));
    if (is_1_4()) EXPECT_EQ(props.int_value(kOfxParamPropDefault), 2);
    else EXPECT_EQ(props.strings(kOfxParamPropChoiceEnum), (std::vector<std::string>{"kodak", "custom", "fuji"}));
    // A choice cannot hold an id outside its options: the value stays, with a warning.
    EXPECT_EQ(lines_with(t, "WARNING : String choice profile has no option 'agfa'; its value is unchanged.").size(),
              is_1_4() ? 1u : 0u);

    // The value at a frame's time, read on the render thread, is the id too.
    instance->set_param("label", "report-profile");
    t.host().clear_messages();
    EXPECT_EQ(instance->render({}).status, kOfxStatOK);
    const auto messages = t.host().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "profile custom");
}

TEST_P(OnEachProfile, ASavedNodeHasItsValuesAndA14HostAnnouncesThemAsUserEdits) {
    t.host().clear_messages();
    OfxStatus status = kOfxStatFailed;
    auto saved = t.plugin().load_instance(kOfxImageEffectContextFilter,
                                          {{"gain", "0.25"}, {"count", "3"}, {"profile", is_1_4() ? "1" : "kodak"}},
                                          &status);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(status, kOfxStatOK);
    EXPECT_EQ(saved->param_value("gain"), "0.25");
    EXPECT_EQ(saved->param_value("count"), "3");
    EXPECT_EQ(saved->param_value("profile"), is_1_4() ? "1" : "kodak");
    std::vector<std::string> changes;
    for (const auto& m : t.host().messages())
        if (m.id == "changedParam") changes.push_back(m.text);
    // Reason 0 is the user's edit; a 1.5 host leaves the plug-in to read its values when made.
    const std::vector<std::string> announced{"gain reason 0", "count reason 0", "profile reason 0"};
    EXPECT_EQ(changes, is_1_4() ? announced : std::vector<std::string>());

    EXPECT_EQ(t.plugin().load_instance(kOfxImageEffectContextFilter, {{"nosuch", "1"}}, &status), nullptr);
    EXPECT_EQ(status, kOfxStatErrUnknown);
    EXPECT_EQ(t.plugin().load_instance(kOfxImageEffectContextFilter, {{"count", "many"}}, &status), nullptr);
    EXPECT_EQ(status, kOfxStatErrValue);
}

TEST_P(OnEachProfile, CleanRunWritesNoErrorLine) {
    std::vector<RenderRequest> requests(4);
    for (std::size_t i = 0; i < requests.size(); ++i) requests[i].time = static_cast<double>(i);
    for (const auto& result : instance->render_all(requests, 2)) {
        EXPECT_EQ(result.status, kOfxStatOK);
        EXPECT_EQ(std::memcmp(result.output.pixels.data(), ramp_frame().pixels.data(),
                              result.output.pixels.size() * sizeof(float)),
                  0);
    }
    EXPECT_EQ(instance->set_param("profile", is_1_4() ? "1" : "kodak"), kOfxStatReplyDefault);
    EXPECT_EQ(instance->set_param("label", "profile:set:custom"), kOfxStatReplyDefault);
    instance.reset();
    EXPECT_EQ(t.plugin().unload(), kOfxStatOK);

    EXPECT_EQ(lines_with(t, "ERROR"), std::vector<std::string>{});
    // Optional properties the host lacks are noted once, however often they are asked for.
    for (const char* name : {kOfxImageEffectPropOpenCLEnabled, kOfxImageEffectPropMetalEnabled,
                             kOfxImageEffectPropNoSpatialAwareness, kOfxImageEffectPropColourManagementStyle}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lines_with(t, std::string(" ") + name + " ").size(), is_1_4() ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(HostProfiles, OnEachProfile,
                         ::testing::Values(HostProfile::openfx_1_5, HostProfile::openfx_1_4),
                         [](const auto& info) {
                             std::string name = ofx::host::host_profile_name(info.param);
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST(HostProfiles, RequiredPropertiesStillFailTheDescription) {
    TestPluginHost t(profile_options(HostProfile::openfx_1_4));
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    // From here on the host refuses the pixel depths as well, which a description cannot go without.
    std::map<std::string, OfxStatus> faults{{kOfxImageEffectPropSupportedPixelDepths, kOfxStatErrUnknown}};
    for (const auto& name : ofx::host::unknown_properties(HostProfile::openfx_1_4)) faults[name] = kOfxStatErrUnknown;
    ofx::host::PropertySet::set_faults(&faults);
    const OfxStatus described = t.plugin().describe();
    ofx::host::PropertySet::set_faults(nullptr);
    EXPECT_EQ(described, kOfxStatErrMissingHostFeature);
    EXPECT_EQ(lines_with(t, "ERROR : Failed on fetching dimension for property OfxImageEffectPropSupportedPixelDepths, "
                            "host returned status kOfxStatErrUnknown.")
                  .size(),
              1u);
}

TEST(HostProfiles, OpenFx14HostHandsOverNoOpenCLImages) {
    TestPluginHost t(profile_options(HostProfile::openfx_1_4));
    auto instance = t.ramp_instance();
    ASSERT_NE(instance, nullptr);
    RenderRequest request;
    request.memory = RenderRequest::Memory::opencl;
    EXPECT_EQ(instance->render(request).status, kOfxStatErrMissingHostFeature);
}

} // namespace
} // namespace korvell::test
