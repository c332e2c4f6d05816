// String choices on a host without them (OpenFX 1.4): declared as plain choices with the same
// labels and default, and read and written by id all the same. The host description that
// decides it is read once per process, so each case runs in a child process.
#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/ParamSet.h"
#include "tests/ofx/HostInChild.h"
#include "tools/ofx-host/HostObjects.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

using ofx::host::Host;
using ofx::host::HostOptions;
using ofx::host::HostProfile;

/// Runs `check` (host, log path) in a child process whose support layer loaded on a host of
/// OpenFX 1.4.
template <typename Check>
void on_openfx_1_4(Check check) {
    HostOptions options;
    options.profile = HostProfile::openfx_1_4;
    load_in_child(options, [](Host&) {},
                  [&](const std::string& log) {
                      OFX::Private::loadAction();
                      check(*Host::current(), log);
                  });
}

/// The instance's copy of a described parameter, at its default, as a host makes it.
void instantiate(const ofx::host::Effect& descriptor, ofx::host::Effect& instance, const std::string& name) {
    const auto& described = *descriptor.params.find(name);
    auto param = std::make_unique<ofx::host::Param>();
    param->name = name;
    param->type = described.type;
    param->props = std::make_unique<ofx::host::PropertySet>("parameter instance", described.props->snapshot());
    param->numbers = {static_cast<double>(param->props->int_value(kOfxParamPropDefault))};
    instance.params.params[name] = std::move(param);
    instance.params.order.push_back(name);
}

TEST(StrChoiceFallback, DescribedAsChoiceAndUsedById) {
    on_openfx_1_4([](Host& host, const std::string& log) {
        auto described = ofx::host::make_effect(host, true, ofx::host::effect_descriptor_schema());
        auto desc = std::make_unique<OFX::ImageEffectDescriptor>(described->handle());
        OFX::StrChoiceParamDescriptor* look = desc->defineStrChoiceParam("look");
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(desc->defineStrChoiceParam("look"), look);
        EXPECT_EQ(look->getType(), OFX::eStrChoiceParam);
        // A default named before its option is written once the option is there.
        look->setDefault("warm");
        look->appendOption("cold", "Cold");
        look->appendOption("warm", "Warm");
        look->appendOption("neutral", "Neutral");
        const auto& host_look = *described->params.find("look");
        EXPECT_EQ(host_look.type, kOfxParamTypeChoice);
        EXPECT_EQ(host_look.props->strings(kOfxParamPropChoiceOption),
                  (std::vector<std::string>{"Cold", "Warm", "Neutral"}));
        EXPECT_EQ(host_look.props->int_value(kOfxParamPropDefault), 1);

        auto instance = ofx::host::make_effect(host, false,
                                               ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
        instantiate(*described, *instance, "look");
        std::unique_ptr<OFX::ParamSet> params;
        {
            const OFX::Private::InstanceDescriptorScope scope(desc.get());
            params = std::make_unique<OFX::ParamSet>();
        }
        // A host may describe again, which replaces the description: the instance keeps its ids.
        desc.reset();
        params->setParamSetHandle(instance->params.handle());
        OFX::StrChoiceParam* param = params->fetchStrChoiceParam("look");
        auto& numbers = instance->params.find("look")->numbers;

        std::string value;
        param->getValue(value);
        EXPECT_EQ(value, "warm");
        param->getDefault(value);
        EXPECT_EQ(value, "warm");
        // Through the string base, as code that holds any text parameter reads it.
        OFX::StringParam* text = param;
        text->setValue("neutral");
        EXPECT_EQ(numbers, std::vector<double>{2});
        text->getValueAtTime(3, value);
        EXPECT_EQ(value, "neutral");
        text->setValueAtTime(4, "cold");
        EXPECT_EQ(numbers, std::vector<double>{0});
        text->setDefault("neutral");
        EXPECT_EQ(instance->params.find("look")->props->int_value(kOfxParamPropDefault), 2);
        EXPECT_EQ(param->getNOptions(), 3);

        // Asked for as text, the host's choice is of the wrong type.
        OFX::ParamSet other;
        other.setParamSetHandle(instance->params.handle());
        EXPECT_THROW(other.fetchStringParam("look"), OFX::Exception::TypeRequest);
        for (const auto& line : log_lines_of(log))
            EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    });
}

// Hosts describe a context before they make instances in it; a parameter set made outside the
// create-instance action has no description to take the ids from, and says so.
TEST(StrChoiceFallback, WithoutDescriptionTheIdsAreUnknown) {
    on_openfx_1_4([](Host& host, const std::string& log) {
        auto described = ofx::host::make_effect(host, true, ofx::host::effect_descriptor_schema());
        {
            OFX::ImageEffectDescriptor desc(described->handle());
            desc.defineStrChoiceParam("look")->appendOption("cold", "Cold");
        }
        auto instance = ofx::host::make_effect(host, false,
                                               ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
        instantiate(*described, *instance, "look");
        OFX::ParamSet params;
        params.setParamSetHandle(instance->params.handle());
        OFX::StrChoiceParam* param = params.fetchStrChoiceParam("look");
        std::string value = "unset";
        param->getValue(value);
        EXPECT_EQ(value, "");
        EXPECT_TRUE(log_has(log, "ERROR : String choice look has no description: the ids of its "
                                 "options are unknown."));
        // Options the instance appends itself are known again.
        param->resetOptions();
        param->appendOption("cold", "Cold");
        param->getValue(value);
        EXPECT_EQ(value, "cold");
    });
}

} // namespace
} // namespace korvell::test
