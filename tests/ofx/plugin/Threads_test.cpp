// Several instances rendering at once on threads of their own, each its frames out of order, in
// host memory and OpenCL buffers with and without a lent queue: every frame comes out as the
// same frame rendered alone. Film breath, gate weave and film damage are off: their random
// curves advance with every frame an instance renders, so their look depends on the order.
#include "tests/ofx/plugin/PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace korvell::test {
namespace {

using ofx::host::Frame;
using ofx::host::RenderRequest;
using ofx::host::RenderResult;

constexpr const char* module_name = "KorvellVarmontBreathOpenCL_x86_64_v7";

/// A different source picture at every time, so that a frame of the wrong time shows.
Frame frame_at(double time) {
    Frame frame = position_frame(48, 32);
    for (float& v : frame.pixels) v = v * 0.5f + static_cast<float>(time) * 0.05f;
    return frame;
}

/// Switches off the effects whose look depends on how many frames the instance has rendered.
void without_random_curves(ofx::host::Instance& instance) {
    for (const char* name : {"filmBreathEnabled", "gateWeaveEnabled", "filmDamageEnabled"})
        if (instance.effect().params.find(name)) ASSERT_EQ(instance.set_param(name, "false"), kOfxStatReplyDefault);
}

struct job {
    bool pass_through;
    RenderRequest::Memory memory;
    bool lend_queue;
};

TEST(Threads, InstancesRenderAtOnceOutOfOrder) {
    PluginHost t(KORVELL_PLUGIN_MODULE, module_name);
    ASSERT_TRUE(t.describe());
    const bool opencl = t.host().opencl() != nullptr;
    std::vector<job> jobs = {{true, RenderRequest::Memory::host, true}, {false, RenderRequest::Memory::host, true}};
    if (opencl) {
        jobs.push_back({true, RenderRequest::Memory::opencl, false});
        jobs.push_back({false, RenderRequest::Memory::opencl, true});
    }
    const std::vector<double> times = {5, 1, 4, 0, 3, 2};

    // The default look of each time rendered alone, by an instance of its own.
    std::map<double, Frame> look;
    {
        auto alone = t.plugin().create_instance(kOfxImageEffectContextFilter);
        ASSERT_NE(alone, nullptr);
        alone->set_source(std::function<Frame(double)>(frame_at));
        without_random_curves(*alone);
        for (double time : times) {
            RenderRequest request;
            request.time = time;
            const RenderResult result = alone->render(request);
            ASSERT_EQ(result.status, kOfxStatOK);
            look[time] = result.output;
        }
    }

    std::vector<std::unique_ptr<ofx::host::Instance>> instances;
    for (const job& j : jobs) {
        instances.push_back(t.plugin().create_instance(kOfxImageEffectContextFilter));
        ASSERT_NE(instances.back(), nullptr);
        instances.back()->set_source(std::function<Frame(double)>(frame_at));
        without_random_curves(*instances.back());
        if (j.pass_through) PluginHost::interaction(*instances.back()).set_enabled_for_testing(false);
    }
    std::vector<std::vector<RenderResult>> results(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] {
            for (std::size_t k = 0; k < times.size(); ++k) {
                RenderRequest request;
                // Each instance starts elsewhere in the list.
                request.time = times[(k + i) % times.size()];
                request.memory = jobs[i].memory;
                request.lend_queue = jobs[i].lend_queue;
                request.row_padding = 16 * static_cast<int>(i);
                results[i].push_back(instances[i]->render(request));
            }
        });
    for (auto& thread : threads) thread.join();

    for (std::size_t i = 0; i < jobs.size(); ++i)
        for (std::size_t k = 0; k < times.size(); ++k) {
            const double time = times[(k + i) % times.size()];
            SCOPED_TRACE(::testing::Message() << "instance " << i << ", time " << time);
            const RenderResult& r = results[i][k];
            ASSERT_EQ(r.status, kOfxStatOK);
            EXPECT_TRUE(r.padding_intact);
            const Frame& expected = jobs[i].pass_through ? frame_at(time) : look[time];
            EXPECT_EQ(std::memcmp(r.output.pixels.data(), expected.pixels.data(), expected.pixels.size() * 4), 0);
        }
    for (const auto& m : t.host().messages()) EXPECT_NE(m.type, "OfxMessageError") << m.text;
}

} // namespace
} // namespace korvell::test
