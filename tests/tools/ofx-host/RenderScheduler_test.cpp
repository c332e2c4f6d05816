/*
 * Tests render planning. plan_render turns a plug-in's declared ThreadSafety, the thread count
 * asked for and the frame count into a RenderPlan: threads, instances, lock kind and ordering.
 * declared_thread_safety reads that declaration from a descriptor's properties; when an instance
 * is passed, its sequential flag counts too. describe renders the declaration as text.
 */
#include "tools/ofx-host/RenderScheduler.h"

#include "ofx/api/OfxImageEffect.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

namespace korvell::ofx::host {
namespace {

using Level = ThreadSafety::Level;
using Lock = RenderPlan::Lock;

TEST(RenderScheduler, PlansWithinTheDeclaredThreadSafety) {
    struct row {
        const char* name;
        // Built as {level, single_instance, sequential}, so {Level::instance_safe, true} asks for
        // a single instance.
        ThreadSafety safety;
        unsigned int threads;
        std::size_t frames;
        unsigned int planned_threads, instances;
        Lock lock;
        bool in_order;
    };
    // Threads never exceed frames, and 0 counts as one. Instance-safe gets an instance per thread
    // unless limited to one. Unsafe gets one instance under a process-wide lock, fully safe one
    // instance with no lock. Sequential forces one thread rendering in order, whatever the level.
    const row rows[] = {
        {"instance-safe: an instance per thread", {Level::instance_safe}, 4, 48, 4, 4, Lock::per_instance, false},
        {"no more threads than frames", {Level::instance_safe}, 4, 2, 2, 2, Lock::per_instance, false},
        {"one thread", {Level::instance_safe}, 1, 48, 1, 1, Lock::per_instance, false},
        {"no thread asked for is one", {Level::instance_safe}, 0, 48, 1, 1, Lock::per_instance, false},
        {"one instance allowed: its renders one at a time", {Level::instance_safe, true}, 4, 48, 4, 1, Lock::per_instance, false},
        {"unsafe: one render at a time in the process", {Level::unsafe}, 4, 48, 4, 1, Lock::global, false},
        {"fully safe: one instance, renders at once", {Level::fully_safe}, 4, 48, 4, 1, Lock::none, false},
        {"sequential: one thread, in order", {Level::fully_safe, false, true}, 4, 48, 1, 1, Lock::per_instance, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const RenderPlan plan = plan_render(r.safety, r.threads, r.frames);
        EXPECT_EQ(plan.threads, r.planned_threads);
        EXPECT_EQ(plan.instances, r.instances);
        EXPECT_EQ(plan.lock, r.lock);
        EXPECT_EQ(plan.in_order, r.in_order);
    }
}

TEST(RenderScheduler, ReadsTheDeclaration) {
    Host host;
    auto descriptor = make_effect(host, true, effect_descriptor_schema());
    auto instance = make_effect(host, false, effect_instance_schema(kOfxImageEffectContextFilter));
    auto& props = *descriptor->props;

    // With no thread-safety property set, the level falls back to instance-safe.
    ThreadSafety safety = declared_thread_safety(*descriptor, instance.get());
    EXPECT_EQ(safety.level, Level::instance_safe) << "the OpenFX default";
    EXPECT_FALSE(safety.single_instance);
    EXPECT_FALSE(safety.sequential);
    EXPECT_EQ(describe(safety), "instance-safe");

    props.set_string(kOfxImageEffectPluginRenderThreadSafety, 0, kOfxImageEffectRenderUnsafe);
    props.set_int(kOfxImageEffectPluginPropSingleInstance, 0, 1);
    // describe joins the level and the single-instance flag with a comma.
    safety = declared_thread_safety(*descriptor);
    EXPECT_EQ(safety.level, Level::unsafe);
    EXPECT_TRUE(safety.single_instance);
    EXPECT_EQ(describe(safety), "unsafe, one instance");

    props.set_string(kOfxImageEffectPluginRenderThreadSafety, 0, kOfxImageEffectRenderFullySafe);
    EXPECT_EQ(declared_thread_safety(*descriptor).level, Level::fully_safe);

    // 2 only prefers sequential rendering; 1 asks for it, on the descriptor or the instance.
    props.set_int(kOfxImageEffectInstancePropSequentialRender, 0, 2);
    EXPECT_FALSE(declared_thread_safety(*descriptor, instance.get()).sequential);
    instance->props->set_int(kOfxImageEffectInstancePropSequentialRender, 0, 1);
    EXPECT_TRUE(declared_thread_safety(*descriptor, instance.get()).sequential);
    props.set_int(kOfxImageEffectInstancePropSequentialRender, 0, 1);
    EXPECT_TRUE(declared_thread_safety(*descriptor).sequential);
}

} // namespace
} // namespace korvell::ofx::host
