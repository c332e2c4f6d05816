/*
 * Turns a plug-in's declared thread safety into a render plan, then renders a batch of frames by
 * that plan. declared_thread_safety reads the descriptor, and optionally an instance, into a
 * ThreadSafety. plan_render maps that onto a thread count, an instance count and a lock kind.
 * render_frames opens a sequence render on each instance it uses, lets worker threads claim frame
 * indices from a shared counter, and closes the sequences once all threads have joined.
 */
#include "tools/ofx-host/RenderScheduler.h"

#include "ofx/api/OfxImageEffect.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace korvell::ofx::host {

ThreadSafety declared_thread_safety(const Effect& descriptor, const Effect* instance) {
    ThreadSafety safety;
    // A missing property yields the instance-safe fallback, and any string other than the unsafe
    // or fully-safe constants also leaves the default level, instance_safe.
    const std::string level = descriptor.props->string_value(kOfxImageEffectPluginRenderThreadSafety, 0,
                                                             kOfxImageEffectRenderInstanceSafe);
    if (level == kOfxImageEffectRenderUnsafe) safety.level = ThreadSafety::Level::unsafe;
    else if (level == kOfxImageEffectRenderFullySafe) safety.level = ThreadSafety::Level::fully_safe;
    // Read from the descriptor only, so an instance cannot turn it on.
    safety.single_instance = descriptor.props->int_value(kOfxImageEffectPluginPropSingleInstance) != 0;
    // 1 asks for sequential rendering; 2 only prefers it, which a host may ignore.
    safety.sequential = descriptor.props->int_value(kOfxImageEffectInstancePropSequentialRender) == 1 ||
                        (instance && instance->props->int_value(kOfxImageEffectInstancePropSequentialRender) == 1);
    return safety;
}

RenderPlan plan_render(const ThreadSafety& safety, unsigned int threads, std::size_t frames) {
    RenderPlan plan;
    // At least 1 and never more than the frames: 8 threads for 3 frames gives 3, and 0 threads or
    // 0 frames gives 1.
    plan.threads = static_cast<unsigned int>(std::clamp<std::size_t>(frames, 1, std::max(1u, threads)));
    if (safety.sequential) {
        // Sequential overrides every level: one thread, frames in order, and the default
        // per-instance lock.
        plan.threads = 1;
        plan.in_order = true;
        return plan;
    }
    switch (safety.level) {
    case ThreadSafety::Level::unsafe: plan.lock = RenderPlan::Lock::global; break;
    case ThreadSafety::Level::instance_safe:
        // Keeps the default per-instance lock; giving each thread an instance means each thread
        // has its own lock, while a single-instance plug-in has all threads share one instance and
        // one lock.
        if (!safety.single_instance) plan.instances = plan.threads;
        break;
    // One shared instance and no lock, so every thread renders on it at once.
    case ThreadSafety::Level::fully_safe: plan.lock = RenderPlan::Lock::none; break;
    }
    return plan;
}

std::string describe(const ThreadSafety& safety) {
    std::string text = safety.level == ThreadSafety::Level::unsafe          ? "unsafe"
                       : safety.level == ThreadSafety::Level::instance_safe ? "instance-safe"
                                                                              : "fully safe";
    if (safety.single_instance) text += ", one instance";
    if (safety.sequential) text += ", sequential";
    return text;
}

RenderTotals render_frames(const std::vector<Instance*>& instances, const RenderPlan& plan,
                           const std::vector<RenderRequest>& requests,
                           const std::function<bool(std::size_t index)>& before,
                           const std::function<void(std::size_t index, RenderResult&& result)>& done) {
    using clock = std::chrono::steady_clock;
    RenderTotals totals;
    if (requests.empty() || instances.empty()) return totals;
    // A plan asking for 4 instances with only 2 supplied uses 2.
    const unsigned int instance_count = std::clamp<unsigned int>(plan.instances, 1, static_cast<unsigned int>(instances.size()));
    const unsigned int thread_count = plan.in_order ? 1 : std::max(1u, plan.threads);
    // An unsafe plug-in's renders exclude each other in every instance of the process.
    static std::mutex global_lock;
    std::vector<std::unique_ptr<std::mutex>> instance_locks;
    for (unsigned int i = 0; i < instance_count; ++i) instance_locks.push_back(std::make_unique<std::mutex>());

    // The sequence spans the earliest to the latest requested time, whatever the request order,
    // and a single OpenCL request marks the whole sequence as OpenCL.
    double first = requests.front().time, last = requests.front().time;
    bool opencl = false;
    for (const RenderRequest& r : requests) {
        first = std::min(first, r.time);
        last = std::max(last, r.time);
        opencl = opencl || r.memory == RenderRequest::Memory::opencl;
    }
    const bool sequential = thread_count == 1;
    for (unsigned int i = 0; i < instance_count; ++i) instances[i]->begin_sequence(first, last, sequential, opencl);

    std::mutex totals_mutex;
    std::atomic<std::size_t> next{0};
    const auto start = clock::now();
    auto work = [&](unsigned int thread) {
        // Round-robin: with 4 threads and 2 instances, threads 0 and 2 use instance 0, threads 1
        // and 3 use instance 1.
        const unsigned int which = thread % instance_count;
        Instance& instance = *instances[which];
        // Each pass claims the next unclaimed index, so every request is taken exactly once; with
        // one thread the indices come in order.
        for (std::size_t i = next++; i < requests.size(); i = next++) {
            const auto frame_start = clock::now();
            RenderResult result;
            // When before answers false, the result stays default-constructed and still goes to
            // done.
            if (!before || before(i)) {
                RenderRequest request = requests[i];
                request.action_lock = plan.lock == RenderPlan::Lock::global         ? &global_lock
                                      : plan.lock == RenderPlan::Lock::per_instance ? instance_locks[which].get()
                                                                                    : nullptr;
                result = instance.render(request);
            }
            // Read before result is moved into done.
            const double plugin_seconds = result.plugin_seconds;
            if (done) done(i, std::move(result));
            const double seconds = std::chrono::duration<double>(clock::now() - frame_start).count();
            std::lock_guard lock(totals_mutex);
            totals.frame_seconds += seconds;
            totals.plugin_seconds += plugin_seconds;
        }
    };
    std::vector<std::thread> workers;
    // The calling thread acts as thread 0, so only thread_count - 1 threads are spawned.
    for (unsigned int t = 1; t < thread_count; ++t) workers.emplace_back(work, t);
    work(0);
    for (auto& worker : workers) worker.join();
    totals.seconds = std::chrono::duration<double>(clock::now() - start).count();

    for (unsigned int i = 0; i < instance_count; ++i) instances[i]->end_sequence(first, last, sequential, opencl);
    return totals;
}

} // namespace korvell::ofx::host
