/*
 * Renders the test copy effect on a ramp frame and checks that the output matches the source byte
 * for byte, across row padding, proxy scales, a render window, a count setting, batches of frames
 * out of order, and OpenCL buffers. expect_clean checks status, that exactly two images were
 * fetched and all released, and that row padding was left alone. The fixture makes the instance in
 * SetUp and, in TearDown, fails any test during which the host received an error message.
 */
#include "ofx/api/OfxImageEffect.h"
#include "tests/ofx/TestPluginHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvell::test {
namespace {

using ofx::host::Frame;
using ofx::host::RenderRequest;
using ofx::host::RenderResult;

void expect_same(const Frame& actual, const Frame& expected) {
    // Sizes are asserted first so the memcmp below never reads past the end of the expected
    // pixels.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_EQ(std::memcmp(actual.pixels.data(), expected.pixels.data(), actual.pixels.size() * sizeof(float)), 0)
        << "the output differs from the source";
}

void expect_clean(const RenderResult& result) {
    EXPECT_EQ(result.status, kOfxStatOK);
    // Two images: the source and the output.
    EXPECT_EQ(result.images_fetched, 2);
    EXPECT_EQ(result.images_unreleased, 0);
    EXPECT_TRUE(result.padding_intact);
}

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        instance = t.ramp_instance();
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override {
        instance.reset();
        for (const auto& m : t.host().messages()) EXPECT_NE(m.type, "OfxMessageError") << m.text;
    }

    TestPluginHost t;
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST_F(Render, CopiesWithAnyRowStride) {
    for (int padding : {0, 4, 16, 100}) {
        SCOPED_TRACE(padding);
        RenderRequest request;
        request.row_padding = padding;
        const RenderResult result = instance->render(request);
        expect_clean(result);
        expect_same(result.output, ramp_frame());
    }
}

TEST_F(Render, ProxyScalesRenderTheScaledSource) {
    for (double scale : {0.5, 0.25}) {
        SCOPED_TRACE(scale);
        RenderRequest request;
        // Traced example: scale 0.5 expects a 32 by 24 resize of the 64 by 48 ramp, and 0.25 a 16
        // by 12 one.
        request.scale_x = request.scale_y = scale;
        const RenderResult result = instance->render(request);
        expect_clean(result);
        expect_same(result.output, ofx::host::resize_frame(ramp_frame(), static_cast<int>(64 * scale),
                                                           static_cast<int>(48 * scale)));
    }
}

TEST_F(Render, WritesOnlyTheRenderWindow) {
    RenderRequest request;
    request.window = OfxRectI{8, 4, 40, 30};
    request.row_padding = 8;
    const RenderResult result = instance->render(request);
    expect_clean(result);
    const Frame source = ramp_frame();
    float untouched;
    // Outside the window the output must keep this byte pattern; memcmp compares bytes, so the
    // check does not rest on float comparison.
    std::memset(&untouched, 0xAB, sizeof untouched);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Frames are top-down; OpenFX rows count from the bottom.
            const int ofx_y = 47 - y;
            // Example: the top frame row, y 0, is OpenFX row 47, which is outside the window
            // because 47 is not below 30.
            const bool inside = x >= 8 && x < 40 && ofx_y >= 4 && ofx_y < 30;
            // Only the first channel of each pixel is compared.
            const float expected = inside ? source.row(y)[x * 4] : untouched;
            wrong += std::memcmp(&result.output.row(y)[x * 4], &expected, sizeof(float)) != 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Render, SplitsRowsOverHostThreads) {
    instance->set_param("count", "3");
    const RenderResult result = instance->render({});
    expect_clean(result);
    expect_same(result.output, ramp_frame());
}

TEST_F(Render, ManyFramesAtOnceOutOfOrder) {
    // The source now depends on time, so each result can be matched to its own frame.
    instance->set_source([](double time) { return ramp_frame(64, 48, static_cast<float>(time)); });
    std::vector<RenderRequest> requests;
    for (double time : {5, 1, 3, 0, 2, 7, 4, 6, 9, 8, 11, 10}) {
        RenderRequest request;
        request.time = time;
        // Padding cycles over 0, 16 and 32; time 5 gives 5 % 3 * 16 = 32.
        request.row_padding = static_cast<int>(time) % 3 * 16;
        requests.push_back(request);
    }
    const auto results = instance->render_all(requests, 4);
    ASSERT_EQ(results.size(), requests.size());
    // Results are checked against requests by index, so they must come back in request order.
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(requests[i].time);
        expect_clean(results[i]);
        expect_same(results[i].output, ramp_frame(64, 48, static_cast<float>(requests[i].time)));
    }
}

TEST_F(Render, OpenCLBuffersWithAndWithoutTheHostsQueue) {
    // Without an OpenCL device the test is skipped.
    if (!t.host().opencl()) GTEST_SKIP() << "no OpenCL device on this machine";
    for (bool lend_queue : {true, false}) {
        SCOPED_TRACE(lend_queue ? "host queue" : "own queue");
        RenderRequest request;
        request.memory = RenderRequest::Memory::opencl;
        request.lend_queue = lend_queue;
        request.row_padding = 32;
        const RenderResult result = instance->render(request);
        expect_clean(result);
        expect_same(result.output, ramp_frame());
    }
}

} // namespace
} // namespace korvell::test
