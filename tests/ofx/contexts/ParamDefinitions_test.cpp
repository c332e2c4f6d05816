// The parameter-definition functions in this process, over the test host's suites.
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/ParamDescriptor.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <gtest/gtest.h>

namespace korvell::test {
namespace {

class ParamDefinitions : public ::testing::Test {
protected:
    // Looks up the property set the in-process descriptor recorded for the parameter of that name.
    const PropertySet& props(const std::string& name) const { return d_.props(name); }
    // Gives the names a page holds in order, and the tests compare it against ordered vectors, so
    // the order of addChild calls matters.
    std::vector<std::string> children(const std::string& page) const { return d_.children(page); }

    // Declared before desc_ and params_, which are initialised from it; members are built in
    // declaration order, so moving d_ below them would read an unconstructed descriptor.
    InProcessDescriptor d_;
    OFX::ImageEffectDescriptor* desc_ = &d_.desc();
    const ofx::host::ParamSet& params_ = d_.params();
};

// All three label properties must take the one label text, since the definition functions receive
// a single label and no separate short or long one.
void expect_labels(const PropertySet& p, const std::string& label, const std::string& hint) {
    EXPECT_EQ(p.string_value(kOfxPropLabel), label);
    EXPECT_EQ(p.string_value(kOfxPropShortLabel), label);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), label);
    EXPECT_EQ(p.string_value(kOfxParamPropHint), hint);
}

// The page already holds "first", so the check on its children shows a defined parameter is
// appended after what the page held, not put in front.
TEST_F(ParamDefinitions, StringChoice) {
    auto* page = desc_->definePageParam("page");
    auto* first = desc_->defineBooleanParam("first");
    page->addChild(*first);
    // The arguments are descriptor, script name, label, hint and page; the script name doubles as
    // the lookup key for props and params_.
    auto* param = ofx::define_str_choice_param(*desc_, "look", "Look", "Choose a look", page);
    ASSERT_NE(param, nullptr);
    const auto& p = props("look");
    EXPECT_EQ(params_.find("look")->type, kOfxParamTypeStrChoice);
    expect_labels(p, "Look", "Choose a look");
    // A string choice does not animate, while the integer choice in the Choice test does (1), so
    // the two helpers differ here.
    EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_EQ(p.string_value(kOfxParamPropScriptName), "look");
    EXPECT_TRUE(p.strings(kOfxParamPropChoiceOption).empty()) << "the caller appends the options";
    EXPECT_EQ(children("page"), (std::vector<std::string>{"first", "look"})) << "added last";
}

// A null page defines the parameter but attaches it to nothing; the page is made first so that an
// empty children list proves nothing was attached.
TEST_F(ParamDefinitions, WithoutPageTheParameterIsOnNoPage) {
    auto* page = desc_->definePageParam("page");
    ofx::define_str_choice_param(*desc_, "loose", "Loose", "", nullptr);
    ofx::define_choice_param(*desc_, "loose2", "Loose", "", nullptr);
    // The numbers are default 1, min 0, max 2 and increment 0.1; the last flag sets
    // evaluate-on-change, as the Double test shows with false giving 0.
    ofx::define_double_param(*desc_, "loose3", "Loose", "", nullptr, 1, 0, 2, 0.1, true);
    // The integer form has no increment argument: default 1, min 0, max 2, then the
    // evaluate-on-change flag.
    ofx::define_int_param(*desc_, "loose4", "Loose", "", nullptr, 1, 0, 2, true);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(children("page").empty());
    EXPECT_NE(params_.find("loose4"), nullptr);
}

// The options are appended by the caller after definition, so the helper leaves a default of index
// 0 and an empty list.
TEST_F(ParamDefinitions, Choice) {
    auto* page = desc_->definePageParam("page");
    auto* param = ofx::define_choice_param(*desc_, "mode", "Mode", "How", page);
    param->appendOption("A");
    param->appendOption("B");
    const auto& p = props("mode");
    expect_labels(p, "Mode", "How");
    EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 1);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_EQ(p.int_value(kOfxParamPropDefault, 0, -1), 0);
    EXPECT_EQ(p.strings(kOfxParamPropChoiceOption), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(children("page"), std::vector<std::string>{"mode"});
}

TEST_F(ParamDefinitions, Double) {
    auto* page = desc_->definePageParam("page");
    // Default 0.5 within 0 to 2 and step 0.01; the trailing false is what the evaluate-on-change
    // check below reads back as 0.
    ofx::define_double_param(*desc_, "amount", "Amount", "How much", page, 0.5, 0, 2, 0.01, false);
    const auto& p = props("amount");
    expect_labels(p, "Amount", "How much");
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDefault), 0.5);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMin), 0);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMax), 2);
    // The display range is not passed separately: the checks expect it to copy min and max.
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMin), 0);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMax), 2);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropIncrement), 0.01);
    EXPECT_EQ(p.string_value(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 0);
    EXPECT_EQ(children("page"), std::vector<std::string>{"amount"});
}

TEST_F(ParamDefinitions, Int) {
    auto* page = desc_->definePageParam("page");
    // Default 3 within 1 to 48; true gives evaluate-on-change 1 below.
    ofx::define_int_param(*desc_, "period", "Period", "Frames", page, 3, 1, 48, true);
    const auto& p = props("period");
    expect_labels(p, "Period", "Frames");
    EXPECT_EQ(p.int_value(kOfxParamPropDefault), 3);
    EXPECT_EQ(p.int_value(kOfxParamPropMin), 1);
    EXPECT_EQ(p.int_value(kOfxParamPropMax), 48);
    EXPECT_EQ(p.int_value(kOfxParamPropDisplayMin), 1);
    EXPECT_EQ(p.int_value(kOfxParamPropDisplayMax), 48);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_EQ(children("page"), std::vector<std::string>{"period"});
}

// The boolean helper takes no hint, so the hint is expected empty; true and false defaults come
// back as 1 and 0.
TEST_F(ParamDefinitions, Boolean) {
    auto* page = desc_->definePageParam("page");
    ofx::define_bool_param(*desc_, "on", "Enabled", page, true);
    // Defined with a null page, so the page's children stay {"on"} alone.
    ofx::define_bool_param(*desc_, "off", "Off", nullptr, false);
    const auto& p = props("on");
    EXPECT_EQ(params_.find("on")->type, kOfxParamTypeBoolean);
    expect_labels(p, "Enabled", "");
    EXPECT_EQ(p.int_value(kOfxParamPropDefault), 1);
    EXPECT_EQ(p.int_value(kOfxParamPropAnimates), 0);
    EXPECT_EQ(p.int_value(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_EQ(props("off").int_value(kOfxParamPropDefault), 0);
    EXPECT_EQ(children("page"), std::vector<std::string>{"on"});
}

// Reusing a name already defined with another type throws TypeRequest rather than returning the
// existing parameter, in both directions between boolean and the other kinds.
TEST_F(ParamDefinitions, ANameOfAnotherKindIsRefused) {
    desc_->defineBooleanParam("taken");
    EXPECT_THROW(ofx::define_double_param(*desc_, "taken", "T", "", nullptr, 0, 0, 1, 0.1, true),
                 OFX::Exception::TypeRequest);
    EXPECT_THROW(ofx::define_str_choice_param(*desc_, "taken", "T", "", nullptr), OFX::Exception::TypeRequest);
    desc_->defineDoubleParam("number");
    EXPECT_THROW(ofx::define_bool_param(*desc_, "number", "N", nullptr, true), OFX::Exception::TypeRequest);
}

} // namespace
} // namespace korvell::test
