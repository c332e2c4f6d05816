// The support layer in this process, over the test host's suites (set directly: the Load action
// and its once-per-process host description are covered in HostDescription_test).
#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/ImageProcessor.h"
#include "ofx/support/MultiThread.h"
#include "ofx/support/ParamSetDescriptor.h"
#include "ofx/support/ParamSet.h"
#include "ofx/support/TextMaps.h"
#include "tests/ofx/InChild.h"
#include "tests/support/TempDir.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>

namespace korvell::test {
namespace {

using ofx::host::Host;
using ofx::host::HostOptions;

// Lines this process writes to the OFX log go next to the test's own log, not to /tmp.
const bool log_next_to_test_log = [] {
    // Runs once, while this file's globals are initialized. When the test runner names a log file
    // and OFX_PLUGIN_LOGFILE is not already set, the OFX log path becomes that file plus ".ofx".
    // An OFX_PLUGIN_LOGFILE that is already set wins, because of the second getenv check, and the
    // final 1 only matters when the variable is being written.
    if (const char* log = std::getenv("KORVELL_LOGFILE"); log && !std::getenv("OFX_PLUGIN_LOGFILE"))
        ::setenv("OFX_PLUGIN_LOGFILE", (std::string(log) + ".ofx").c_str(), 1);
    // The flag's value is never read; only the setenv side effect matters.
    return true;
}();

/// A host whose suites the support layer of this process uses, and one effect of each kind.
class SupportHost : public ::testing::Test {
protected:
    // Points the support layer's process-wide suite table at this host, one field per suite,
    // before anything else touches OFX::. Every OFX:: call in a test then reaches host_.
    // descriptor_ is made last so that it is created after the suites are in place. Subclasses
    // pass HostOptions to change what the host offers.
    explicit SupportHost(HostOptions options = {}) : host_(std::move(options)) {
        auto& s = OFX::Private::suites();
        s.host = host_.ofx_host();
        s.property = suite<OfxPropertySuiteV1>(kOfxPropertySuite);
        s.imageEffect = suite<OfxImageEffectSuiteV1>(kOfxImageEffectSuite);
        s.parameter = suite<OfxParameterSuiteV1>(kOfxParameterSuite);
        s.multiThread = suite<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite);
        s.message = suite<OfxMessageSuiteV1>(kOfxMessageSuite);
        descriptor_ = ofx::host::make_effect(host_, true, ofx::host::effect_descriptor_schema());
    }
    // Empties the global suite table so that no test keeps pointers into a Host that is about to
    // be destroyed. It also undoes edits a test makes, such as nulling the multi-thread suite.
    ~SupportHost() override { OFX::Private::suites() = {}; }

    template <typename Suite>
    Suite* suite(const char* name) {
        // Asks the host for version 1 of the named suite. const_cast is needed because the host
        // hands back a const pointer, but the suite table stores mutable ones.
        return static_cast<Suite*>(const_cast<void*>(host_.fetch_suite(name, 1)));
    }

    /// A host parameter of an instance parameter set, as if the plug-in had described it.
    ofx::host::Param& add_param(ofx::host::ParamSet& set, const std::string& type, const std::string& name) {
        // The property set comes from the descriptor schema for this type and name, so the
        // parameter starts with that schema's defaults, as if described. Unlike instantiate in the
        // string-choice tests, nothing is copied from a described parameter.
        auto param = std::make_unique<ofx::host::Param>();
        param->name = name;
        param->type = type;
        param->props = std::make_unique<ofx::host::PropertySet>("parameter", ofx::host::param_descriptor_schema(type, name));
        // The reference is taken before the move: after std::move, param no longer owns the
        // object, but the map entry does, so ref stays valid as long as the set keeps it.
        auto& ref = *param;
        set.params[name] = std::move(param);
        set.order.push_back(name);
        return ref;
    }

    // host_ is declared before descriptor_, so it is built first and destroyed last. The effect
    // made from it is therefore gone before the host is.
    Host host_;
    std::unique_ptr<ofx::host::Effect> descriptor_;
};

TEST(Support, StatusNames) {
    // Each row pairs an OfxStatus with the text mapStatusToString must return. Codes with no name,
    // here 15 and -1, share the fallback "UNKNOWN STATUS CODE".
    const std::pair<OfxStatus, const char*> rows[] = {
        {0, "kOfxStatOK"},          {1, "kOfxStatFailed"},        {2, "kOfxStatErrFatal"},
        {3, "kOfxStatErrUnknown"},  {4, "kOfxStatErrMissingHostFeature"}, {5, "kOfxStatErrUnsupported"},
        {6, "kOfxStatErrExists"},   {7, "kOfxStatErrFormat"},     {8, "kOfxStatErrMemory"},
        {9, "kOfxStatErrBadHandle"}, {10, "kOfxStatErrBadIndex"}, {11, "kOfxStatErrValue"},
        {12, "kOfxStatReplyYes"},   {13, "kOfxStatReplyNo"},      {14, "kOfxStatReplyDefault"},
        {1000, "kOfxStatErrImageFormat"}, {15, "UNKNOWN STATUS CODE"}, {-1, "UNKNOWN STATUS CODE"},
    };
    for (const auto& [status, name] : rows) {
        SCOPED_TRACE(status);
        EXPECT_STREQ(OFX::mapStatusToString(status), name);
    }
}

TEST(Support, StatusesBecomeExceptions) {
    // OK and the three reply statuses (yes, no, default) count as success and raise nothing.
    for (OfxStatus passing : {0, 12, 13, 14}) {
        SCOPED_TRACE(passing);
        EXPECT_NO_THROW(OFX::throwSuiteStatusException(passing));
    }
    // A memory error becomes std::bad_alloc rather than a Suite exception.
    EXPECT_THROW(OFX::throwSuiteStatusException(kOfxStatErrMemory), std::bad_alloc);
    // Other failures become Suite exceptions that carry the status, and their what() is the same
    // text mapStatusToString gives: named for 1000, the fallback for 42.
    for (const auto& [status, text] : {std::pair{1000, "kOfxStatErrImageFormat"}, std::pair{42, "UNKNOWN STATUS CODE"}}) {
        try {
            OFX::throwSuiteStatusException(status);
            ADD_FAILURE() << status << " did not raise";
        } catch (const OFX::Exception::Suite& e) {
            EXPECT_EQ(e.status(), status);
            EXPECT_STREQ(e.what(), text);
        }
    }
    try {
        // A host that lacks a suite function is reported as kOfxStatErrUnsupported, whichever
        // function it is.
        OFX::throwHostMissingSuiteException("paramDeleteAllKeys");
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrUnsupported);
    }
}

TEST(Support, TextMaps) {
    EXPECT_EQ(OFX::contextFromString(kOfxImageEffectContextGeneral), OFX::eContextGeneral);
    // String-to-enum maps raise std::invalid_argument for names they do not know, including a
    // context name with no matching enum.
    EXPECT_THROW(OFX::contextFromString("OfxImageEffectContextNone"), std::invalid_argument);
    EXPECT_EQ(OFX::contextToString(OFX::eContextNone), nullptr);
    EXPECT_EQ(OFX::bitDepthFromString("OfxBitDepthHalf"), OFX::eBitDepthHalf);
    // Bit depths and components are lenient where contexts, fields and premultiplication are not:
    // an unknown name maps to the Custom value instead of raising.
    EXPECT_EQ(OFX::bitDepthFromString("OfxBitDepthDouble"), OFX::eBitDepthCustom);
    EXPECT_EQ(OFX::componentsFromString("OfxImageComponentYUVA"), OFX::ePixelComponentCustom);
    EXPECT_EQ(OFX::fieldFromString("OfxFieldLower"), OFX::eFieldLower);
    EXPECT_THROW(OFX::fieldFromString("OfxFieldSingle"), std::invalid_argument);
    EXPECT_THROW(OFX::premultiplicationFromString(""), std::invalid_argument);
    EXPECT_EQ(OFX::changeReasonFromString(kOfxChangeTime), OFX::eChangeTime);
    EXPECT_STREQ(OFX::messageTypeToString(OFX::Message::eMessageQuestion), "OfxMessageQuestion");
    // Enum-to-string maps return nullptr for values they have no name for, rather than raising.
    EXPECT_EQ(OFX::messageTypeToString(static_cast<OFX::Message::MessageTypeEnum>(6)), nullptr);
    // kOfxStatReplyDefault (14) reads as OK. Any failing status, such as 1 or 9, reads as
    // eMessageReplyFailed.
    const std::pair<OfxStatus, OFX::Message::MessageReplyEnum> replies[] = {
        {0, OFX::Message::eMessageReplyOK}, {12, OFX::Message::eMessageReplyYes}, {13, OFX::Message::eMessageReplyNo},
        {1, OFX::Message::eMessageReplyFailed}, {9, OFX::Message::eMessageReplyFailed},
        {14, OFX::Message::eMessageReplyOK}};
    for (const auto& [status, reply] : replies) {
        SCOPED_TRACE(status);
        EXPECT_EQ(OFX::messageReplyFromStatus(status), reply);
    }
    // The test expects every one of these four values to map to the integer type name, rather than
    // to nullptr or to an error.
    for (int kind : {0, 18, -1, 100}) {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(OFX::mapParamTypeEnumToString(static_cast<OFX::ParamTypeEnum>(kind)), "OfxParamTypeInteger");
    }
    EXPECT_STREQ(OFX::mapParamTypeEnumToString(OFX::eStrChoiceParam), "OfxParamTypeStrChoice");
    EXPECT_STREQ(OFX::mapParamTypeEnumToString(OFX::ePushButtonParam), "OfxParamTypePushButton");
}

// Parameters are defined once per name. A second define of the same kind returns the first
// descriptor, and the host still holds one parameter. A define of another kind under a taken name
// returns nullptr.
TEST_F(SupportHost, DefiningParametersOncePerName) {
    OFX::ImageEffectDescriptor desc(descriptor_->handle());
    OFX::DoubleParamDescriptor* gain = desc.defineDoubleParam("gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(desc.defineDoubleParam("gain"), gain);
    EXPECT_EQ(descriptor_->params.order.size(), 1u);
    EXPECT_EQ(desc.defineBooleanParam("gain"), nullptr);
    EXPECT_EQ(desc.findPreviouslyDefinedParam("gain"), gain);

    // A DoubleTypeEnum value outside the known ones is written as the plain double type, not
    // rejected.
    gain->setDoubleType(static_cast<OFX::DoubleTypeEnum>(11));
    EXPECT_EQ(descriptor_->params.find("gain")->props->string_value(kOfxParamPropDoubleType), kOfxParamDoubleTypePlain);
    gain->setDoubleType(OFX::eDoubleTypeScale);
    EXPECT_EQ(descriptor_->params.find("gain")->props->string_value(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
}

TEST_F(SupportHost, ChoiceOptionsWriteTheirHelpIntoTheHint) {
    OFX::ImageEffectDescriptor desc(descriptor_->handle());
    // One row per choice parameter: its hint, its options as label and help pairs, and the hint
    // the host should end up with.
    struct row {
        const char* name;
        const char* hint;
        std::vector<std::pair<const char*, const char*>> options;
        const char* expected;
    };
    // Options with empty help leave the hint alone. Given an empty hint, the help lines are the
    // whole hint. Otherwise the lines follow the hint after a blank line. For example, "LUT Size"
    // plus options 33 and 65 gives "LUT Size\n\n33: 33\n65: 65".
    const row rows[] = {
        {"noHelp", "Keep", {{"A", ""}, {"B", ""}}, "Keep"},
        {"emptyHint", "", {{"A", "first"}, {"B", "second"}}, "A: first\nB: second"},
        {"withHint", "LUT Size", {{"33", "33"}, {"65", "65"}}, "LUT Size\n\n33: 33\n65: 65"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* choice = desc.defineChoiceParam(r.name);
        choice->setHint(r.hint);
        for (const auto& [label, help] : r.options) choice->appendOption(label, help);
        const auto& props = *descriptor_->params.find(r.name)->props;
        EXPECT_EQ(props.string_value(kOfxParamPropHint), r.expected);
        // Every append adds exactly one label on the host, whether or not it has help.
        EXPECT_EQ(props.strings(kOfxParamPropChoiceOption).size(), r.options.size());
    }

    // A string choice writes each id into kOfxParamPropChoiceEnum and its label into
    // kOfxParamPropChoiceOption at the same index. The option appended after the loop still lands
    // at index 3.
    auto* profile = desc.defineStrChoiceParam("profile");
    for (const char* id : {"a", "b", "c"}) profile->appendOption(id, std::string("Label ") + id);
    profile->appendOption("d", "Label d");
    const auto& props = *descriptor_->params.find("profile")->props;
    EXPECT_EQ(props.strings(kOfxParamPropChoiceEnum), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(props.strings(kOfxParamPropChoiceOption)[3], "Label d");
}

TEST_F(SupportHost, EffectDescriptorSetters) {
    OFX::ImageEffectDescriptor desc(descriptor_->handle());
    auto& props = *descriptor_->props;
    struct row {
        int major, minor, micro, build;
        const char* label;
        std::vector<int> written;
    };
    for (const row& r : {row{7, 4, 1, 614, "v7", {7, 4, 1, 614}}, row{7, 0, 0, 0, "", {7}},
                         row{7, 0, 2, 0, "v7", {7, 0, 2}}}) {
        SCOPED_TRACE(r.written.size());
        // Each row starts from an empty version and a known label, so a row's result cannot come
        // from the row before it.
        props.reset(kOfxPropVersion);
        props.set_string(kOfxPropVersionLabel, 0, "unset");
        desc.setVersion(r.major, r.minor, r.micro, r.build, r.label);
        EXPECT_EQ(props.ints(kOfxPropVersion), r.written);
        EXPECT_EQ(props.string_value(kOfxPropVersionLabel), *r.label ? r.label : "unset");
    }
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    // An enum value with no bit-depth name is not appended, so only Float reaches the host.
    desc.addSupportedBitDepth(static_cast<OFX::BitDepthEnum>(7));
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    EXPECT_EQ(props.strings(kOfxImageEffectPropSupportedContexts),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(props.strings(kOfxImageEffectPropSupportedPixelDepths), (std::vector<std::string>{kOfxBitDepthFloat}));
    desc.setSupportsOpenCLRender(true);
    // The flag is written as the string "true", not as an integer.
    EXPECT_EQ(props.string_value(kOfxImageEffectPropOpenCLRenderSupported), "true");

    OFX::ClipDescriptor* clip = desc.defineClip("Source");
    EXPECT_EQ(desc.defineClip("Source"), clip);
    EXPECT_EQ(descriptor_->clip_order.size(), 1u);
    // Each clip gets an RoI property name made of "OfxImageClipPropRoI_" and the clip name.
    // Defining "Source" twice yields one clip and one entry.
    EXPECT_EQ(desc.getClipROIPropNames().at("Source"), "OfxImageClipPropRoI_Source");
}

// A clip the host refuses has no property set to describe it through: the refusal ends the
// description, instead of the next clip setter handing the host a null property set.
TEST_F(SupportHost, RefusedClipDefinitionRaises) {
    // This host defines clips on descriptors only.
    auto instance = ofx::host::make_effect(host_, false, ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
    // The descriptor wraps an instance handle, and the host refuses clip definitions on that.
    OFX::ImageEffectDescriptor desc(instance->handle());
    try {
        desc.defineClip("Source");
        ADD_FAILURE() << "a refused clip was described";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrBadHandle);
    }
    // The throw comes before the clip's RoI name is recorded, so the map stays empty.
    EXPECT_TRUE(desc.getClipROIPropNames().empty());
}

TEST_F(SupportHost, RefusedOptionalLabelsDoNotStopTheDescription) {
    OFX::ImageEffectDescriptor desc(descriptor_->handle());
    auto* count = desc.defineIntParam("count");
    const auto& props = *descriptor_->params.find("count")->props;
    std::map<std::string, OfxStatus> faults{{kOfxPropShortLabel, kOfxStatErrUnknown},
                                            {kOfxParamPropHint, kOfxStatErrUnsupported}};
    // From here on, the host answers any property named in the map with the mapped status instead
    // of storing it. It keeps a pointer to this local map, so reassigning faults at 387 takes
    // effect at once, and the faults must be cleared before the map goes out of scope.
    ofx::host::PropertySet::set_faults(&faults);
    // A refused short label (unknown) and a refused hint (unsupported) are skipped, and setLabels
    // goes on to the long label.
    EXPECT_NO_THROW(count->setLabels("Count", "Cnt", "The count"));
    EXPECT_NO_THROW(count->setHint("ignored"));
    faults = {{kOfxPropLabel, kOfxStatErrValue}};
    // A value error on the main label raises. The throw comes before the long label is rewritten,
    // so the long label stays "The count".
    EXPECT_THROW(count->setLabels("Again", "A", "Again"), OFX::Exception::PropertyValueIllegalToHost);
    ofx::host::PropertySet::set_faults(nullptr);
    EXPECT_EQ(props.string_value(kOfxPropLabel), "Count");
    // The short label keeps what the host already held, because the write with "Cnt" was refused.
    EXPECT_EQ(props.string_value(kOfxPropShortLabel), "count");
    EXPECT_EQ(props.string_value(kOfxPropLongLabel), "The count");
}

// A host of an older OpenFX that does not know an optional property lacks that feature; one
// that refuses its value, or does not know a required property, still fails the description.
TEST_F(SupportHost, OptionalPropertiesTheHostDoesNotKnow) {
    OFX::ImageEffectDescriptor desc(descriptor_->handle());
    struct row {
        const char* name;
        OfxStatus status;
        bool raises;
        std::function<void()> call;
    };
    // Each row makes the same three properties fail with one status, then calls a setter that
    // touches one of them. Only unknown or unsupported optional properties are forgiven. A value
    // error, or an unknown required property such as the pixel depths, raises.
    const row rows[] = {
        {"unknown optional", kOfxStatErrUnknown, false, [&] { desc.setNoSpatialAwareness(true); }},
        {"unsupported optional", kOfxStatErrUnsupported, false, [&] { desc.setSupportsOpenCLRender(true); }},
        {"illegal value of an optional", kOfxStatErrValue, true, [&] { desc.setNoSpatialAwareness(true); }},
        {"unknown required", kOfxStatErrUnknown, true, [&] { desc.addSupportedBitDepth(OFX::eBitDepthFloat); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::map<std::string, OfxStatus> faults{{kOfxImageEffectPropNoSpatialAwareness, r.status},
                                                {kOfxImageEffectPropOpenCLRenderSupported, r.status},
                                                {kOfxImageEffectPropSupportedPixelDepths, r.status}};
        ofx::host::PropertySet::set_faults(&faults);
        bool raised = false;
        try {
            r.call();
        } catch (const std::exception&) {
            raised = true;
        }
        // The faults are cleared before the expectation, so the next row and later host calls see
        // a normal host.
        ofx::host::PropertySet::set_faults(nullptr);
        EXPECT_EQ(raised, r.raises);
    }
    // Reads that may go without the value return the default, whatever the host answered.
    std::map<std::string, OfxStatus> faults{{kOfxPropLabel, kOfxStatErrBadIndex}};
    ofx::host::PropertySet::set_faults(&faults);
    const OFX::PropertySet& props = desc.getPropertySet();
    EXPECT_EQ(props.propGetString(kOfxPropLabel, 0, false), "");
    EXPECT_EQ(props.propGetInt(kOfxImageEffectPropMetalEnabled, 0, false), 0);
    EXPECT_EQ(props.propGetDimension(kOfxImageEffectPropCudaStream, false), 0);
    EXPECT_THROW(props.propGetString(kOfxPropLabel), OFX::Exception::Suite);
    ofx::host::PropertySet::set_faults(nullptr);
}

TEST_F(SupportHost, FetchingParametersByKind) {
    auto instance = ofx::host::make_effect(host_, false, ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
    add_param(instance->params, kOfxParamTypeInteger, "count");
    // The boolean's stored number is 2. It is fetched later as a boolean and reads as true, so any
    // nonzero value counts as true.
    add_param(instance->params, kOfxParamTypeBoolean, "enabled").numbers = {2};
    add_param(instance->params, kOfxParamTypeChoice, "mode");
    add_param(instance->params, kOfxParamTypeStrChoice, "profile");

    OFX::ParamSet params;
    params.setParamSetHandle(instance->params.handle());
    OFX::IntParam* count = params.fetchIntParam("count");
    // Fetches are cached by name: the second fetch returns the same object.
    EXPECT_EQ(params.fetchIntParam("count"), count);

    try {
        params.fetchIntParam("enabled");
        ADD_FAILURE() << "a boolean was fetched as an integer";
    } catch (const OFX::Exception::TypeRequest& e) {
        EXPECT_STREQ(e.what(), "Parameter exists but is of the wrong type");
    }
    EXPECT_EQ(params.findPreviouslyFetchedParam("enabled"), nullptr);
    bool enabled = false;
    params.fetchBooleanParam("enabled")->getValue(enabled);
    EXPECT_TRUE(enabled);

    try {
        // count is already cached as an integer, so this mismatch is caught against the cache,
        // with its own message, rather than against the host's type.
        params.fetchDoubleParam("count");
        ADD_FAILURE() << "an integer was fetched as a double";
    } catch (const OFX::Exception::TypeRequest& e) {
        EXPECT_STREQ(e.what(), "Fetching param and attempting to return the wrong type");
    }
    // A string choice is not handed out as a plain string parameter on this host, even though
    // StrChoiceParam derives from StringParam.
    EXPECT_THROW(params.fetchStringParam("profile"), OFX::Exception::TypeRequest);
    EXPECT_FALSE(params.paramExists("nothing"));
    EXPECT_TRUE(params.paramExists("mode"));
    // paramExists answers false for an unknown name, but a fetch of that name raises a Suite
    // exception carrying the host's kOfxStatErrUnknown.
    try {
        params.fetchIntParam("nothing");
        ADD_FAILURE() << "fetched a parameter the host does not know";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrUnknown);
    }

    OFX::ChoiceParam* mode = params.fetchChoiceParam("mode");
    // On an instance, appending an option with help also rewrites the host's hint, as descriptors
    // do.
    mode->appendOption("First", "the first");
    EXPECT_EQ(mode->getNOptions(), 1);
    EXPECT_EQ(instance->params.find("mode")->props->string_value(kOfxParamPropHint), "First: the first");

    OFX::StrChoiceParam* profile = params.fetchStrChoiceParam("profile");
    profile->appendOption("old", "Old");
    // resetOptions clears both the ids and the labels, so "old" is gone and the count restarts
    // from zero.
    profile->resetOptions();
    profile->appendOption("a", "A");
    profile->appendOption("b", "B");
    EXPECT_EQ(profile->getNOptions(), 2);
    EXPECT_EQ(instance->params.find("profile")->props->strings(kOfxParamPropChoiceEnum), (std::vector<std::string>{"a", "b"}));
}

class HostWithoutOptionalFunctions : public SupportHost {
protected:
    static HostOptions lacking() {
        HostOptions options;
        // The host leaves out these three functions, so the calls below have no function to call.
        options.missing_functions = {"paramDeleteAllKeys", "paramSetValueAtTime", "message"};
        return options;
    }
    HostWithoutOptionalFunctions() : SupportHost(lacking()) {}
};

TEST_F(HostWithoutOptionalFunctions, AnswerUnsupported) {
    auto instance = ofx::host::make_effect(host_, false, ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
    add_param(instance->params, kOfxParamTypeString, "label");
    OFX::ParamSet params;
    params.setParamSetHandle(instance->params.handle());
    OFX::StringParam* label = params.fetchStringParam("label");
    // Each call needs one of the missing functions and must raise a Suite exception with
    // kOfxStatErrUnsupported.
    for (const auto& call : std::vector<std::function<void()>>{[&] { label->deleteKeyAll(); },
                                                               [&] { label->setValueAtTime(1, "x"); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const OFX::Exception::Suite& e) {
            EXPECT_EQ(e.status(), kOfxStatErrUnsupported);
        }
    }
}

TEST_F(SupportHost, ImagesDescribeTheirPixels) {
    struct row {
        const char* components;
        const char* depth;
        const char* field;
        int count, bytes;
        OFX::FieldEnum expected_field;
    };
    // Bytes per pixel are the component count times the bytes per component: RGBA float is 4 × 4 =
    // 16, RGB byte is 3 × 1 = 3, and alpha half is 1 × 2 = 2. Unknown components give 0 for both.
    // An unknown field reads as eFieldNone instead of raising.
    const row rows[] = {
        {kOfxImageComponentRGBA, kOfxBitDepthFloat, kOfxImageFieldNone, 4, 16, OFX::eFieldNone},
        {kOfxImageComponentRGB, kOfxBitDepthByte, kOfxImageFieldBoth, 3, 3, OFX::eFieldBoth},
        {kOfxImageComponentAlpha, kOfxBitDepthHalf, kOfxImageFieldUpper, 1, 2, OFX::eFieldUpper},
        {"OfxImageComponentYUVA", kOfxBitDepthFloat, "OfxFieldSingle", 0, 0, OFX::eFieldNone},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.components);
        ofx::host::PropertySet image("image", ofx::host::image_schema());
        image.set_string(kOfxImageEffectPropComponents, 0, r.components);
        image.set_string(kOfxImageEffectPropPixelDepth, 0, r.depth);
        image.set_string(kOfxImagePropField, 0, r.field);
        // Row bytes are set on their own rather than computed from the width, and are read back
        // unchanged.
        image.set_int(kOfxImagePropRowBytes, 0, 1040);
        const OFX::ImageBase base(image.handle());
        EXPECT_EQ(base.getPixelComponentCount(), r.count);
        EXPECT_EQ(base.getPixelBytes(), r.bytes);
        EXPECT_EQ(base.getField(), r.expected_field);
        EXPECT_EQ(base.getRowBytes(), 1040);
    }
    ofx::host::PropertySet bad("image", ofx::host::image_schema());
    bad.set_string(kOfxImageEffectPropPreMultiplication, 0, "OfxImageSomethingElse");
    // An unknown premultiplication makes the ImageBase constructor itself raise
    // std::invalid_argument.
    EXPECT_THROW(OFX::ImageBase{bad.handle()}, std::invalid_argument);
}

class OneCpuHost : public SupportHost {
protected:
    static HostOptions one_cpu() {
        HostOptions options;
        // With one CPU, multiThread should run the work on the calling thread.
        options.cpu_count = 1;
        return options;
    }
    OneCpuHost() : SupportHost(one_cpu()) {}
};

struct RecordingProcessor : OFX::MultiThread::Processor {
    std::mutex mutex;
    std::multiset<std::pair<unsigned int, unsigned int>> calls;
    std::set<std::thread::id> threads;
    bool fail = false;
    void multiThreadFunction(unsigned int index, unsigned int count) override {
        // Host threads call this at the same time, so both sets are updated under the lock. A
        // failing worker records its call before it throws.
        std::lock_guard lock(mutex);
        calls.emplace(index, count);
        threads.insert(std::this_thread::get_id());
        if (fail) throw std::runtime_error("worker failed");
    }
};

TEST_F(OneCpuHost, OneCpuRunsOnTheCaller) {
    RecordingProcessor processor;
    // 0 asks for as many threads as there are CPUs. Here that is one call, with index 0 and count
    // 1, on the test's own thread.
    processor.multiThread(0);
    EXPECT_EQ(processor.calls, (std::multiset<std::pair<unsigned int, unsigned int>>{{0, 1}}));
    EXPECT_EQ(processor.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(SupportHost, HostThreadsRunEveryIndexAndReportFailures) {
    RecordingProcessor processor;
    // Each index from 0 to n−1 runs exactly once, and each call is told the total, 4.
    processor.multiThread(4);
    EXPECT_EQ(processor.calls, (std::multiset<std::pair<unsigned int, unsigned int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));

    RecordingProcessor failing;
    failing.fail = true;
    // An exception thrown in a worker reaches the caller of multiThread as the same type.
    EXPECT_THROW(failing.multiThread(3), std::runtime_error);

    // Without the multi-thread suite, the CPU count falls back to 1, yet a request for 4 threads
    // raises kOfxStatFailed instead of running serially. The destructor puts the suite table back
    // afterwards.
    OFX::Private::suites().multiThread = nullptr;
    EXPECT_EQ(OFX::MultiThread::getNumCPUs(), 1u);
    try {
        processor.multiThread(4);
        ADD_FAILURE() << "ran without a multi-thread suite";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatFailed);
    }
}

/// An image processor that records which of its steps ran, and on which rows.
struct StepRecorder : OFX::ImageProcessor {
    using OFX::ImageProcessor::ImageProcessor;
    std::mutex mutex;
    std::vector<std::string> steps;
    std::vector<std::pair<int, int>> bands;
    // When cpu is false, the CPU step is passed to the base class, so a test can see what happens
    // when no CPU implementation exists.
    bool cpu = true;
    void record(const std::string& step) {
        std::lock_guard lock(mutex);
        steps.push_back(step);
    }
    void preProcess() override { record("pre"); }
    void processImagesOpenCL() override { record("opencl"); }
    void postProcess() override { record("post"); }
    // Records each band as the pair of its first row and its end row, under the lock, in place of
    // processing pixels.
    void multiThreadProcessImages(const OfxRectI& window) override {
        if (!cpu) return OFX::ImageProcessor::multiThreadProcessImages(window);
        std::lock_guard lock(mutex);
        bands.emplace_back(window.y1, window.y2);
    }
};

struct NullEffect : OFX::ImageEffect {
    using OFX::ImageEffect::ImageEffect;
    // A do-nothing render, so that an ImageEffect can exist for the processors to be built with.
    void render(const OFX::RenderArguments&) override {}
};

class ImageProcessorTest : public OneCpuHost {
protected:
    // effect_ is declared before instance_, so it is initialized first and its handle is ready for
    // instance_.
    std::unique_ptr<ofx::host::Effect> effect_ =
        ofx::host::make_effect(host_, false, ofx::host::effect_instance_schema(kOfxImageEffectContextFilter));
    NullEffect instance_{effect_->handle()};
};

TEST_F(ImageProcessorTest, BandsOfRowsPerThread) {
    StepRecorder processor(instance_);
    processor.setRenderWindow({0, 10, 8, 20});
    // Calling multiThreadFunction directly for each index makes the bands come in index order,
    // with no threads involved.
    for (unsigned int i = 0; i < 4; ++i) processor.multiThreadFunction(i, 4);
    // Ten rows in bands of three: the last band ends at the window's top, a fourth has none left.
    EXPECT_EQ(processor.bands, (std::vector<std::pair<int, int>>{{10, 13}, {13, 16}, {16, 19}, {19, 20}}));
    // Two rows over four indices make bands of one row. Indices 0 and 1 get {0, 1} and {1, 2}, and
    // indices 2 and 3 get nothing.
    StepRecorder sparse(instance_);
    sparse.setRenderWindow({0, 0, 8, 2});
    for (unsigned int i = 0; i < 4; ++i) sparse.multiThreadFunction(i, 4);
    EXPECT_EQ(sparse.bands, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}})) << "threads past the window idle";
}

TEST_F(ImageProcessorTest, ProcessGuardsTheDestinationAndPicksThePath) {
    ofx::host::PropertySet image("image", ofx::host::image_schema());
    // The destination covers columns 0 to 16 and rows 0 to 8. Each row's window is checked against
    // these bounds.
    const int bounds[4] = {0, 0, 16, 8};
    for (int i = 0; i < 4; ++i) image.set_int(kOfxImagePropBounds, i, bounds[i]);
    OFX::Image destination(image.handle());
    struct row {
        const char* name;
        OfxRectI window;
        bool opencl;
        std::vector<std::string> steps;
    };
    // A window inside the image runs pre and post around either the CPU bands or the OpenCL step.
    // An empty window (x1 equals x2) or one past the image's right edge (x2 is 17, but the image
    // ends at 16) runs no step at all.
    const row rows[] = {
        {"inside, CPU", {2, 2, 10, 6}, false, {"pre", "post"}},
        {"inside, OpenCL", {0, 0, 16, 8}, true, {"pre", "opencl", "post"}},
        {"empty window", {4, 4, 4, 6}, false, {}},
        {"outside the image", {8, 0, 17, 8}, false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        StepRecorder processor(instance_);
        processor.setDstImg(&destination);
        processor.setRenderWindow(r.window);
        OFX::RenderArguments args;
        args.isEnabledOpenCLRender = r.opencl;
        processor.setGPURenderArgs(args);
        processor.process();
        EXPECT_EQ(processor.steps, r.steps);
        // With one CPU, the CPU path covers the whole window in a single band.
        if (!r.opencl && !r.steps.empty())
            EXPECT_EQ(processor.bands, (std::vector<std::pair<int, int>>{{r.window.y1, r.window.y2}}));
    }
}

TEST_F(ImageProcessorTest, StepsWithoutAnImplementationAreUnsupported) {
    StepRecorder processor(instance_);
    // No destination is set here, and process still reaches the CPU step. The base implementation
    // of that step raises kOfxStatErrUnsupported.
    processor.cpu = false;
    processor.setRenderWindow({0, 0, 4, 4});
    try {
        processor.process();
        ADD_FAILURE() << "a missing CPU path passed";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrUnsupported);
    }
    OFX::ImageProcessor& plain = processor;
    // The base version is named explicitly, because StepRecorder overrides OpenCL but not CUDA or
    // Metal. Each base step raises a Suite exception.
    EXPECT_THROW(plain.OFX::ImageProcessor::processImagesOpenCL(), OFX::Exception::Suite);
    EXPECT_THROW(plain.processImagesCUDA(), OFX::Exception::Suite);
    EXPECT_THROW(plain.processImagesMetal(), OFX::Exception::Suite);
}

} // namespace
} // namespace korvell::test
