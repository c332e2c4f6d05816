#pragma once

// Helpers shared by the panels' tests: a panel's description in this process with chosen feature
// words, the described parameters of a loaded plug-in, and instances made as a host makes them
// for a saved project (values in place before the create-instance action).

#include "tests/ofx/contexts/PanelPictures.h"
#include "tests/ofx/plugin/LinkedPluginHost.h"
#include "tests/ofx/plugin/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korvell::test {

/// One panel's define_params run in this process, so that feature words other than the
/// modules' can be described.
template <class Context>
std::unique_ptr<InProcessDescriptor> describe_panel(std::int32_t word1, std::int32_t word2) {
    auto described = std::make_unique<InProcessDescriptor>();
    Context(word1, word2, nullptr, nullptr).define_params(described->desc(), OFX::eContextFilter);
    return described;
}

/// What a panel declares for one slider.
struct SliderSpec {
    const char* name;
    const char* label;
    const char* hint;
    double value, min, max, increment;
};

/// Labels, hint, default, hard and display range, increment and the scale type of a slider.
inline void expect_slider(const ofx::host::ParamSet& params, const SliderSpec& s) {
    SCOPED_TRACE(s.name);
    const auto* param = params.find(s.name);
    ASSERT_NE(param, nullptr);
    const auto& p = *param->props;
    EXPECT_EQ(p.string_value(kOfxPropLabel), s.label);
    EXPECT_EQ(p.string_value(kOfxPropShortLabel), s.label);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), s.label);
    EXPECT_EQ(p.string_value(kOfxParamPropHint), s.hint);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDefault), s.value);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMin), s.min);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropMax), s.max);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMin), s.min);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropDisplayMax), s.max);
    EXPECT_DOUBLE_EQ(p.double_value(kOfxParamPropIncrement), s.increment);
    EXPECT_EQ(p.string_value(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
}

/// The parameters the plug-in described in `context` (after PluginHost::describe).
inline const ofx::host::ParamSet& described_params(PluginHost& t,
                                                   const std::string& context = kOfxImageEffectContextFilter) {
    return t.plugin().context_descriptor(context)->params;
}

/// The children of a page parameter, in order.
inline std::vector<std::string> page_children(const ofx::host::ParamSet& params, const std::string& page) {
    const auto* param = params.find(page);
    return param ? param->props->strings(kOfxParamPropPageChild) : std::vector<std::string>{};
}

/// An instance of a saved project, made as the host's profile loads a saved node: `values`
/// ("true"/"false" for switches, "a" or "a,b" for numbers, the text itself for strings and string
/// choices) are in place when the create-instance action comes, and a host of the OpenFX 1.4
/// profile then announces each as the user's edit. Null when a value is refused or the
/// create-instance action fails.
inline std::unique_ptr<ofx::host::Instance> restored_instance(
    PluginHost& t, const std::vector<std::pair<std::string, std::string>>& values,
    const ofx::host::Frame& source = position_frame(16, 8),
    const std::string& context = kOfxImageEffectContextFilter) {
    if (!t.plugin().context_descriptor(context) && !t.describe(context)) return nullptr;
    OfxStatus status = kOfxStatOK;
    auto instance = t.plugin().load_instance(context, values, &status);
    if (!instance) {
        if (status == kOfxStatErrUnknown || status == kOfxStatErrValue) ADD_FAILURE() << "a saved value was refused";
        return nullptr;
    }
    instance->set_source(source);
    return instance;
}

/// The frame `instance` renders at `time`; the test fails unless the render succeeds.
inline ofx::host::Frame rendered(ofx::host::Instance& instance, double time = 0) {
    ofx::host::RenderRequest request;
    request.time = time;
    const ofx::host::RenderResult result = instance.render(request);
    EXPECT_EQ(result.status, kOfxStatOK);
    return result.output;
}

/// The mean of one channel over the box [x0, x1) x [y0, y1) (rows top down), or of the three
/// colour channels' mean with channel -1.
inline double box_mean(const ofx::host::Frame& frame, int x0, int y0, int x1, int y1, int channel = -1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float* p = frame.row(y) + x * 4;
            sum += channel < 0 ? (p[0] + p[1] + p[2]) / 3.0 : p[channel];
        }
    return sum / (static_cast<double>(x1 - x0) * (y1 - y0));
}

} // namespace korvell::test
