// The render action through the test host: frames passing through untouched (the State switched
// off, thumbnail windows, a failing film processor), the checks on the images a host hands over,
// and renders of this build's default look.
#include "ofx/plugin/Plugin.h"
#include "ofx/plugin/Processor.h"
#include "ofx/support/Exceptions.h"
#include "tests/ofx/plugin/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <optional>

namespace korvell::test {
namespace {

using ofx::host::Frame;
using ofx::host::HostOptions;
using ofx::host::HostProfile;
using ofx::host::RenderRequest;
using ofx::host::RenderResult;

constexpr const char* module_name = "KorvellVarmontBreathOpenCL_x86_64_v7";
constexpr int frame_width = 64, frame_height = 48;

/// What the host leaves in pixels it expects nobody to write.
float untouched_value() {
    float value;
    std::memset(&value, 0xAB, sizeof value);
    return value;
}

bool is_untouched(float value) {
    const float fill = untouched_value();
    return std::memcmp(&value, &fill, sizeof value) == 0;
}

/// Counts pixels of `output` inside `window` (OpenFX rows, bottom up) that differ from `expected`
/// beyond `tolerance` (relative), and pixels outside it that were written.
struct Comparison {
    int wrong_inside = 0;
    int written_outside = 0;
};

Comparison compare(const Frame& output, const Frame& expected, const OfxRectI& window, float tolerance = 0) {
    Comparison c;
    for (int y = 0; y < output.height; ++y)
        for (int x = 0; x < output.width; ++x) {
            const int ofx_y = output.height - 1 - y;
            const bool inside = x >= window.x1 && x < window.x2 && ofx_y >= window.y1 && ofx_y < window.y2;
            for (int ch = 0; ch < 4; ++ch) {
                const float got = output.row(y)[x * 4 + ch];
                const float want = expected.row(y)[x * 4 + ch];
                if (inside && !(std::fabs(got - want) <= tolerance * std::fabs(want))) ++c.wrong_inside;
                if (!inside && !is_untouched(got)) ++c.written_outside;
            }
        }
    return c;
}

OfxRectI whole(const Frame& frame) { return {0, 0, frame.width, frame.height}; }

class Render : public ::testing::Test {
protected:
    explicit Render(HostOptions options = {}) : t(KORVELL_PLUGIN_MODULE, module_name, std::move(options)) {}

    void SetUp() override {
        instance = t.instance(source);
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override { instance.reset(); }

    /// Frames pass through untouched from now on.
    void pass_through() { PluginHost::interaction(*instance).set_enabled_for_testing(false); }

    std::vector<std::string> errors() {
        std::vector<std::string> found;
        for (const auto& m : t.host().messages())
            if (m.type == "OfxMessageError") found.push_back(m.text);
        return found;
    }

    /// A render that must succeed, with every image given back and no row padding written.
    RenderResult render_ok(const RenderRequest& request) {
        RenderResult result = instance->render(request);
        EXPECT_EQ(result.status, kOfxStatOK);
        EXPECT_EQ(result.images_fetched, 2);
        EXPECT_EQ(result.images_unreleased, 0);
        EXPECT_TRUE(result.padding_intact);
        EXPECT_TRUE(errors().empty()) << errors().front();
        return result;
    }

    bool has_opencl() { return t.host().opencl() != nullptr; }

    Frame source = position_frame(frame_width, frame_height);
    PluginHost t;
    std::unique_ptr<ofx::host::Instance> instance;
};

struct pass_case {
    const char* name;
    RenderRequest::Memory memory;
    bool lend_queue;
    int padding;
    bool top_down;
};

void PrintTo(const pass_case& c, std::ostream* out) { *out << c.name; }

class PassThrough : public Render, public ::testing::WithParamInterface<pass_case> {};

TEST_P(PassThrough, IsExactInFloat) {
    const pass_case& c = GetParam();
    if (c.memory == RenderRequest::Memory::opencl && !has_opencl()) GTEST_SKIP() << "no OpenCL device";
    pass_through();
    RenderRequest request;
    request.memory = c.memory;
    request.lend_queue = c.lend_queue;
    request.row_padding = c.padding;
    request.top_down = c.top_down;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame); // the second frame runs on kept textures and buffers
        const RenderResult result = render_ok(request);
        const Comparison cmp = compare(result.output, source, whole(source));
        EXPECT_EQ(cmp.wrong_inside, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PassThrough,
    ::testing::Values(pass_case{"HostMemory", RenderRequest::Memory::host, true, 0, false},
                      pass_case{"HostMemoryPaddedRows", RenderRequest::Memory::host, true, 100, false},
                      pass_case{"HostMemoryTopDown", RenderRequest::Memory::host, true, 0, true},
                      pass_case{"HostMemoryTopDownPadded", RenderRequest::Memory::host, true, 36, true},
                      pass_case{"OpenCLWithQueue", RenderRequest::Memory::opencl, true, 0, false},
                      pass_case{"OpenCLWithQueuePadded", RenderRequest::Memory::opencl, true, 48, false},
                      pass_case{"OpenCLWithoutQueue", RenderRequest::Memory::opencl, false, 0, false},
                      pass_case{"OpenCLWithoutQueuePadded", RenderRequest::Memory::opencl, false, 16, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Render, HalfPrecisionPassesWithinHalfRounding) {
    pass_through();
    ASSERT_EQ(instance->set_param("precisionComputation", "half"), kOfxStatReplyDefault);
    for (const auto memory : {RenderRequest::Memory::host, RenderRequest::Memory::opencl}) {
        if (memory == RenderRequest::Memory::opencl && !has_opencl()) continue;
        RenderRequest request;
        request.memory = memory;
        request.row_padding = 32;
        const RenderResult result = render_ok(request);
        // A half float keeps 11 significant bits: relative error at most 2^-11.
        const Comparison cmp = compare(result.output, source, whole(source), std::ldexp(1.0f, -11));
        EXPECT_EQ(cmp.wrong_inside, 0);
        const Comparison exact = compare(result.output, source, whole(source));
        EXPECT_GT(exact.wrong_inside, 0) << "the frame did not go through half floats";
    }
}

TEST_F(Render, WritesOnlyTheRenderWindow) {
    pass_through();
    const OfxRectI windows[] = {{8, 4, 40, 30}, {1, 1, 63, 47}, {0, 47, 64, 48}, {63, 0, 64, 48}, {5, 5, 6, 6}};
    for (const auto memory : {RenderRequest::Memory::host, RenderRequest::Memory::opencl}) {
        if (memory == RenderRequest::Memory::opencl && !has_opencl()) continue;
        for (const OfxRectI& window : windows) {
            SCOPED_TRACE(::testing::Message() << "window " << window.x1 << "," << window.y1 << " - " << window.x2
                                              << "," << window.y2);
            RenderRequest request;
            request.memory = memory;
            request.window = window;
            request.row_padding = 8;
            const RenderResult result = render_ok(request);
            const Comparison cmp = compare(result.output, source, window);
            EXPECT_EQ(cmp.wrong_inside, 0);
            EXPECT_EQ(cmp.written_outside, 0);
        }
    }
}

TEST_F(Render, ProxyScaleRendersTheScaledSource) {
    pass_through();
    RenderRequest request;
    request.scale_x = request.scale_y = 0.5;
    const RenderResult result = render_ok(request);
    const Frame expected = ofx::host::resize_frame(source, frame_width / 2, frame_height / 2);
    ASSERT_EQ(result.output.width, frame_width / 2);
    EXPECT_EQ(compare(result.output, expected, whole(expected)).wrong_inside, 0);
}

TEST_F(Render, ThumbnailWindowsPassTheSourceThrough) {
    // The look is on: windows of the thumbnail sizes get the source as it is, without a State update.
    const Frame big = position_frame(600, 520);
    instance->set_source(big);
    const auto frame_size = [&] { return PluginHost::interaction(*instance).working_state().frame_size; };
    const std::int32_t size_before = frame_size();
    for (const auto memory : {RenderRequest::Memory::host, RenderRequest::Memory::opencl}) {
        if (memory == RenderRequest::Memory::opencl && !has_opencl()) continue;
        for (const bool lend_queue : {true, false}) {
            if (memory == RenderRequest::Memory::host && !lend_queue) continue;
            for (const OfxRectI window : {OfxRectI{0, 0, 200, 180}, OfxRectI{10, 10, 560, 510}}) {
                SCOPED_TRACE(::testing::Message() << (memory == RenderRequest::Memory::host ? "host" : "OpenCL")
                                                  << (lend_queue ? "" : " without a queue") << ", window "
                                                  << window.x2 - window.x1 << " x " << window.y2 - window.y1);
                RenderRequest request;
                request.memory = memory;
                request.lend_queue = lend_queue;
                request.window = window;
                request.row_padding = 16;
                const Comparison cmp = compare(render_ok(request).output, big, window);
                EXPECT_EQ(cmp.wrong_inside, 0);
                EXPECT_EQ(cmp.written_outside, 0);
            }
        }
    }
    EXPECT_EQ(frame_size(), size_before);

    // One pixel more and the look renders.
    RenderRequest renders;
    renders.window = OfxRectI{0, 0, 200, 181};
    EXPECT_GT(compare(render_ok(renders).output, big, *renders.window).wrong_inside, 0);
    EXPECT_EQ(frame_size(), 181);
}

struct refused_case {
    const char* name;
    std::function<void(Render&, RenderRequest&)> prepare;
    OfxStatus status;
};

/// A frame the plug-in cannot render: a failing status, an error message, no pixel written.
void expect_refused(Render& test, const RenderResult& result, OfxStatus status) {
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.images_unreleased, 0);
    int written = 0;
    for (float v : result.output.pixels) written += is_untouched(v) ? 0 : 1;
    EXPECT_EQ(written, 0);
    (void)test;
}

class Refused : public Render {
protected:
    void set_clip(const std::string& clip, const char* property, const char* value) {
        instance->effect().clips.at(clip)->props->set_string(property, 0, value);
    }
};

TEST_F(Refused, SourceOfAnotherDepth) {
    set_clip("Source", kOfxImageEffectPropPixelDepth, kOfxBitDepthHalf);
    expect_refused(*this, instance->render({}), kOfxStatErrValue);
    EXPECT_FALSE(errors().empty());
}

TEST_F(Refused, SourceOfOtherComponents) {
    set_clip("Source", kOfxImageEffectPropComponents, kOfxImageComponentRGB);
    expect_refused(*this, instance->render({}), kOfxStatErrValue);
}

TEST_F(Refused, OutputOfAnotherDepthIsUnsupported) {
    set_clip("Output", kOfxImageEffectPropPixelDepth, kOfxBitDepthHalf);
    expect_refused(*this, instance->render({}), kOfxStatErrUnsupported);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().front(), "kOfxStatErrUnsupported");
}

TEST_F(Refused, MissingImages) {
    for (const char* clip : {"Source", "Output"}) {
        SCOPED_TRACE(clip);
        t.host().clear_messages();
        RenderRequest request;
        request.withheld = {clip};
        expect_refused(*this, instance->render(request), kOfxStatFailed);
        ASSERT_FALSE(errors().empty());
        EXPECT_NE(errors().front().find("no " + std::string(clip == std::string("Source") ? "source" : "output")),
                  std::string::npos)
            << errors().front();
    }
}

TEST_F(Refused, ImagesWithoutPixels) {
    for (const auto memory : {RenderRequest::Memory::host, RenderRequest::Memory::opencl}) {
        if (memory == RenderRequest::Memory::opencl && !has_opencl()) continue;
        for (const char* clip : {"Source", "Output"}) {
            SCOPED_TRACE(::testing::Message() << clip << (memory == RenderRequest::Memory::host ? "" : " in OpenCL"));
            t.host().clear_messages();
            RenderRequest request;
            request.memory = memory;
            request.without_pixels = {clip};
            expect_refused(*this, instance->render(request), kOfxStatFailed);
            ASSERT_EQ(errors().size(), 1u);
            const std::string name = clip == std::string("Source") ? "source" : "output";
            EXPECT_EQ(errors().front(), "the host gave the " + name + " image without pixels");
        }
    }
}

class WithoutImageData : public Render {
protected:
    static HostOptions options() {
        HostOptions o;
        o.property_faults = {{kOfxImagePropData, kOfxStatErrUnknown}};
        return o;
    }
    WithoutImageData() : Render(options()) {}
};

TEST_F(WithoutImageData, IsRefused) {
    expect_refused(*this, instance->render({}), kOfxStatErrMissingHostFeature);
    EXPECT_EQ(errors(), std::vector<std::string>{kOfxImagePropData});
}

TEST_F(Refused, WindowsOutsideTheImagesOrEmpty) {
    const OfxRectI windows[] = {{0, 0, 65, 48}, {-1, 0, 10, 10}, {10, 10, 10, 20}, {30, 20, 20, 30}};
    for (const OfxRectI& window : windows) {
        SCOPED_TRACE(::testing::Message() << window.x1 << "," << window.y1 << " - " << window.x2 << "," << window.y2);
        RenderRequest request;
        request.window = window;
        expect_refused(*this, instance->render(request), kOfxStatFailed);
    }
}

TEST_F(Render, FrameSizeIsTheSmallerSideOfTheWindow) {
    pass_through();
    RenderRequest request;
    request.window = OfxRectI{0, 0, 40, 30};
    render_ok(request);
    EXPECT_EQ(PluginHost::interaction(*instance).working_state().frame_size, 30);
    request.window = OfxRectI{0, 0, 20, 48};
    render_ok(request);
    EXPECT_EQ(PluginHost::interaction(*instance).working_state().frame_size, 20);
}

/// A render of the default look: every value written and finite, and nearly every value changed
/// (a pass-through would write the source instead).
void expect_default_look(const Frame& output, const Frame& source) {
    int bad = 0;
    for (float v : output.pixels) bad += std::isfinite(v) && !is_untouched(v) ? 0 : 1;
    EXPECT_EQ(bad, 0);
    const int changed = compare(output, source, whole(source)).wrong_inside;
    EXPECT_GT(changed, static_cast<int>(source.pixels.size()) * 9 / 10) << "the look left the picture as it was";
}

TEST_F(Render, DefaultLookRendersEveryPixel) {
    for (const auto memory : {RenderRequest::Memory::host, RenderRequest::Memory::opencl}) {
        if (memory == RenderRequest::Memory::opencl && !has_opencl()) continue;
        RenderRequest request;
        request.memory = memory;
        request.row_padding = 16;
        expect_default_look(render_ok(request).output, source);
    }
}

TEST_F(Render, FilmProcessorFailurePassesTheSourceThroughAndTellsTheHost) {
    struct row {
        const char* name;
        std::function<void()> failure;
        std::string message;
    };
    const row rows[] = {
        {"a std::exception", [] { throw std::runtime_error("the film failed"); }, "the film failed"},
        {"no std::exception", [] { throw 42; }, "unknown error"},
    };
    for (const auto memory : {RenderRequest::Memory::host, RenderRequest::Memory::opencl}) {
        if (memory == RenderRequest::Memory::opencl && !has_opencl()) continue;
        for (const row& r : rows) {
            SCOPED_TRACE(::testing::Message() << r.name << (memory == RenderRequest::Memory::host ? "" : " in OpenCL"));
            t.host().clear_messages();
            PluginHost::interaction(*instance).set_film_failure_for_testing(r.failure);
            RenderRequest request;
            request.memory = memory;
            request.row_padding = 16;
            const RenderResult result = instance->render(request);
            EXPECT_EQ(result.status, kOfxStatOK);
            EXPECT_EQ(compare(result.output, source, whole(source)).wrong_inside, 0);
            EXPECT_EQ(errors(), std::vector<std::string>{r.message});
        }
    }
    PluginHost::interaction(*instance).set_film_failure_for_testing({});
}

class OnOpenFX14Host : public Render {
protected:
    static HostOptions options() {
        HostOptions o;
        o.profile = HostProfile::openfx_1_4;
        return o;
    }
    OnOpenFX14Host() : Render(options()) {}
};

TEST_F(OnOpenFX14Host, PassThroughAndDefaultLook) {
    pass_through();
    RenderRequest request;
    request.row_padding = 4;
    EXPECT_EQ(compare(render_ok(request).output, source, whole(source)).wrong_inside, 0);
    PluginHost::interaction(*instance).set_enabled_for_testing(true);
    expect_default_look(render_ok(request).output, source);
}

TEST(RenderFailure, LogLineAndMessageOfEachKindOfFailure) {
    using ofx::KorvellVarmontBreathOpenCL_x86_64::v7::render_failure;
    struct row {
        const char* name;
        std::exception_ptr error;
        std::string log_text;
        std::string message;
    };
    const row rows[] = {
        {"unsupported output", std::make_exception_ptr(OFX::Exception::Suite(kOfxStatErrUnsupported)),
         "kOfxStatErrUnsupported", "kOfxStatErrUnsupported"},
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), "std::bad_alloc", "std::bad_alloc"},
        {"runtime error", std::make_exception_ptr(std::runtime_error("no queue")), "no queue", "no queue"},
        {"not a std::exception", std::make_exception_ptr(42), "unknown", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto failure = render_failure(r.error);
        EXPECT_EQ(failure.log_text, r.log_text);
        EXPECT_EQ(failure.message, r.message);
    }
}

TEST(MemoryWarning, AtMostOneEverySixSeconds) {
    const std::int64_t start = 1'000'000'000;
    EXPECT_TRUE(ofx::take_memory_warning_turn(start));
    EXPECT_FALSE(ofx::take_memory_warning_turn(start)) << "a second failure at once sends no second warning";
    EXPECT_FALSE(ofx::take_memory_warning_turn(start + 5));
    EXPECT_TRUE(ofx::take_memory_warning_turn(start + 6));
    EXPECT_FALSE(ofx::take_memory_warning_turn(start + 7));
}

} // namespace
} // namespace korvell::test
