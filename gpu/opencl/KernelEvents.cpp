/*
 * Keeps a process-wide list of kernel event logs, one per registered queue, and process-wide
 * totals of memory objects made. Registering and removing logs happen under the registry mutex,
 * which also publishes the log count in an atomic so that kernel_events_wanted can ask without
 * locking. record_kernel_event takes the registry mutex and then each matching log's own mutex.
 */
#include "gpu/opencl/KernelEvents.h"

#include <algorithm>
#include <atomic>

namespace korvell::opencl {

namespace {

struct registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<kernel_event_log>> logs;
};

// A function-local static, built on first use.
registry& logs() {
    static registry instance;
    return instance;
}

std::atomic<int> log_count{0};
std::atomic<std::uint64_t> objects_made{0};
std::atomic<std::uint64_t> bytes_made{0};

} // namespace

std::shared_ptr<kernel_event_log> start_kernel_events(cl_command_queue queue) {
    auto log = std::make_shared<kernel_event_log>();
    log->queue = queue_handle::Retained(queue);
    auto& r = logs();
    const std::lock_guard lock(r.mutex);
    r.logs.push_back(log);
    // Stored while the lock is held, so the count always matches the vector; the release pairs
    // with the acquire in kernel_events_wanted.
    log_count.store(static_cast<int>(r.logs.size()), std::memory_order_release);
    return log;
}

void stop_kernel_events(const std::shared_ptr<kernel_event_log>& log) {
    auto& r = logs();
    const std::lock_guard lock(r.mutex);
    // A log that is not registered leaves the list unchanged.
    r.logs.erase(std::remove(r.logs.begin(), r.logs.end(), log), r.logs.end());
    log_count.store(static_cast<int>(r.logs.size()), std::memory_order_release);
}

bool kernel_events_wanted() noexcept { return log_count.load(std::memory_order_acquire) != 0; }

void record_kernel_event(cl_command_queue queue, const std::string& kernel_name, cl_event event) {
    if (!event) return;
    auto& r = logs();
    const std::lock_guard lock(r.mutex);
    for (const auto& log : r.logs) {
        // The log retains its queue, so a matching address is that queue.
        if (log->queue.get() != queue) continue;
        const std::lock_guard log_lock(log->mutex);
        // A queue with two logs puts the event in each, and each takes its own reference.
        log->runs.emplace_back(kernel_name, event_handle::Retained(event));
    }
}

void count_memory_object(std::size_t bytes) noexcept {
    objects_made.fetch_add(1, std::memory_order_relaxed);
    bytes_made.fetch_add(bytes, std::memory_order_relaxed);
}

std::pair<std::uint64_t, std::uint64_t> memory_objects_counted() noexcept {
    return {objects_made.load(std::memory_order_relaxed), bytes_made.load(std::memory_order_relaxed)};
}

} // namespace korvell::opencl
