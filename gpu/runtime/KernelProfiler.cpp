/*
 * Measures device time per kernel from OpenCL profiling events. The constructor checks that the
 * queue has profiling and registers an event log. While such logging is wanted,
 * Function::execute_sized_by_block requests an event for each run and records it with the kernel
 * name. collect finishes the queue, takes the recorded pairs under the log's mutex and sums end
 * minus start for each name. make_profiling_queue makes a sibling queue with profiling on, and
 * memory_objects_made passes the GPU layer's allocation counters on.
 */
#include "gpu/runtime/KernelProfiler.h"

#include "gpu/opencl/KernelEvents.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korvell {

namespace {

cl_command_queue queue_of(const void* command_queue) {
    // The public API passes queues as const void*; the OpenCL calls need a non-const
    // cl_command_queue.
    return static_cast<cl_command_queue>(const_cast<void*>(command_queue));
}

void check(cl_int status, const char* call) {
    // The message carries the OpenCL status number.
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(call) + " failed: " + std::to_string(status));
}

} // namespace

struct KernelProfiler::impl {
    std::shared_ptr<opencl::kernel_event_log> log;
};

std::shared_ptr<void> KernelProfiler::make_profiling_queue(const void* command_queue) {
    const cl_command_queue queue = queue_of(command_queue);
    cl_context context = nullptr;
    cl_device_id device = nullptr;
    // The new queue must share the given queue's context and device.
    check(clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(context), &context, nullptr), "clGetCommandQueueInfo");
    check(clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof(device), &device, nullptr), "clGetCommandQueueInfo");
    cl_int status = CL_SUCCESS;
    // Only the profiling flag is set, so the queue is in-order.
    const cl_command_queue made = clCreateCommandQueue(context, device, CL_QUEUE_PROFILING_ENABLE, &status);
    check(status, "clCreateCommandQueue");
    // The pointer owns the one reference the creation returned.
    return {made, [](void* raw) { clReleaseCommandQueue(static_cast<cl_command_queue>(raw)); }};
}

KernelProfiler::KernelProfiler(const void* command_queue) : impl_(std::make_shared<impl>()) {
    const cl_command_queue queue = queue_of(command_queue);
    cl_command_queue_properties properties = 0;
    check(clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, sizeof(properties), &properties, nullptr),
          "clGetCommandQueueInfo");
    // Without this flag, clGetEventProfilingInfo cannot give times for the queue's events.
    if (!(properties & CL_QUEUE_PROFILING_ENABLE))
        throw std::runtime_error("KernelProfiler: the queue was made without profiling");
    impl_->log = opencl::start_kernel_events(queue);
}

KernelProfiler::~KernelProfiler() { opencl::stop_kernel_events(impl_->log); }

std::vector<KernelProfiler::Entry> KernelProfiler::collect() {
    auto& log = *impl_->log;
    // Profiling times are only available once a command has completed, so the queue is finished
    // before any event is read.
    check(clFinish(log.queue.get()), "clFinish");
    std::vector<std::pair<std::string, opencl::event_handle>> runs;
    {
        const std::lock_guard lock(log.mutex);
        // Swapping under the lock empties the log; runs recorded while this method reads belong to
        // the next collect, and the events are released outside the lock.
        runs.swap(log.runs);
    }
    std::vector<Entry> entries;
    for (const auto& [name, event] : runs) {
        cl_ulong start = 0, end = 0;
        const cl_event raw = event.get();
        check(clGetEventProfilingInfo(raw, CL_PROFILING_COMMAND_START, sizeof(start), &start, nullptr),
              "clGetEventProfilingInfo");
        check(clGetEventProfilingInfo(raw, CL_PROFILING_COMMAND_END, sizeof(end), &end, nullptr),
              "clGetEventProfilingInfo");
        // A linear search keeps entries in the order of each kernel's first run.
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.kernel == name; });
        if (found == entries.end()) found = entries.insert(entries.end(), Entry{name, 0, 0.0});
        ++found->dispatches;
        // Profiling counters are in nanoseconds: a run from 1,000,000 to 3,500,000 adds 2.5 ms.
        found->device_ms += static_cast<double>(end - start) * 1e-6;
    }
    return entries;
}

MemoryObjectCount memory_objects_made() {
    // Converts the counter pair into the public struct.
    const auto [objects, bytes] = opencl::memory_objects_counted();
    return {objects, bytes};
}

} // namespace korvell
