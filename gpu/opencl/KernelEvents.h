#pragma once

#include "gpu/opencl/Handle.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvell::opencl {

/// The kernel runs recorded on one queue for a KernelProfiler: each run's function name and its
/// event (retained).
struct kernel_event_log {
    /// Retained by the log's owner, so that a released queue's handle is never matched again.
    queue_handle queue;
    std::mutex mutex;
    std::vector<std::pair<std::string, event_handle>> runs;
};

/// Registers a log for `queue`: kernel runs on it are recorded until stop_kernel_events.
std::shared_ptr<kernel_event_log> start_kernel_events(cl_command_queue queue);
void stop_kernel_events(const std::shared_ptr<kernel_event_log>& log);

/// Whether any log is registered; cheap enough to ask on every kernel run.
bool kernel_events_wanted() noexcept;

/// Hands the event of a kernel run on `queue` to the logs of that queue (each retains it).
void record_kernel_event(cl_command_queue queue, const std::string& kernel_name, cl_event event);

/// Counts a memory object of `bytes` that the GPU layer has just made.
void count_memory_object(std::size_t bytes) noexcept;
/// Objects and bytes counted since the process started.
std::pair<std::uint64_t, std::uint64_t> memory_objects_counted() noexcept;

} // namespace korvell::opencl
