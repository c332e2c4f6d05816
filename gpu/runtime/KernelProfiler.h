#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvell {

/// Device time per kernel function of the runs enqueued on one command queue, read from OpenCL
/// profiling events: for benchmarks and tools that break a frame down by kernel. The queue must
/// have profiling on (make_profiling_queue); runs on other queues are not recorded. While no
/// profiler exists, kernel runs make no events for it.
class KernelProfiler {
public:
    /// Runs of one kernel function.
    struct Entry {
        std::string kernel;
        std::uint64_t dispatches = 0;
        /// From the start to the end of each run on the device, summed.
        double device_ms = 0.0;
    };

    /// A new in-order command queue with profiling on, on the context and device of
    /// `command_queue`, so that textures, programs and pools of that context serve it; released
    /// when the last pointer goes. Throws std::runtime_error.
    static std::shared_ptr<void> make_profiling_queue(const void* command_queue);

    /// Starts recording the kernel runs enqueued on `command_queue`. Throws std::runtime_error for
    /// a queue without profiling.
    explicit KernelProfiler(const void* command_queue);
    /// Stops recording.
    ~KernelProfiler();
    KernelProfiler(const KernelProfiler&) = delete;
    KernelProfiler& operator=(const KernelProfiler&) = delete;

    /// Waits until the queue has finished, then returns the runs recorded since the last call,
    /// one entry per kernel function in the order of their first run.
    std::vector<Entry> collect();

private:
    struct impl;
    std::shared_ptr<impl> impl_;
};

/// Memory objects (buffers and images) the GPU layer has made since the process started, and
/// their bytes: the difference over a frame is what the frame allocated on the device.
struct MemoryObjectCount {
    std::uint64_t objects = 0;
    std::uint64_t bytes = 0;
};
MemoryObjectCount memory_objects_made();

} // namespace korvell
