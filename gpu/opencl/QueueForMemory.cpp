/*
 * Lends out OpenCL command queues for work on a memory object, keyed by the object's context. A
 * borrower gets a shared_ptr to the raw queue. When the last copy goes, the deleter finishes the
 * queue and shelves it, most recent first, for reuse by the next request in the same context. The
 * shelf is one process-wide list behind a mutex. Queues pushed past its limit, or emptied out by
 * clear_queues_for_memory, are dropped together with the texture and buffer pool entries kept for
 * them.
 */
#include "gpu/transfer/QueueForMemory.h"

#include "gpu/textures/BufferPool.h"
#include "gpu/textures/TexturePool.h"
#include "gpu/opencl/EnqueueCheck.h"
#include "gpu/opencl/Handle.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>

namespace korvell {

namespace {

// Limit on shelved queues: handing back a ninth drops the least recently returned one.
constexpr std::size_t max_idle = 8;

struct idle_queue {
    cl_context context;
    opencl::queue_handle queue;
};

struct queue_shelf {
    std::mutex mutex;
    std::list<idle_queue> idle; ///< most recently handed back first
};

queue_shelf& shelf() {
    static queue_shelf instance;
    return instance;
}

void check(cl_int status, const char* what) {
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(status));
}

/// Drops a queue for good, with what was kept for it.
void release(std::list<idle_queue>& released) {
    for (auto& entry : released) {
        texture_pool_instance().clear_queue(entry.queue.get());
        buffer_pool_instance().clear_queue(entry.queue.get());
    }
    released.clear();
}

} // namespace

// A null memory object throws as CL_INVALID_MEM_OBJECT before any queue is looked up.
std::shared_ptr<void> queue_for_memory(const void* memory_object) {
    const auto memory = static_cast<cl_mem>(const_cast<void*>(memory_object));
    cl_context context = nullptr;
    check(memory ? clGetMemObjectInfo(memory, CL_MEM_CONTEXT, sizeof context, &context, nullptr)
                 : CL_INVALID_MEM_OBJECT,
          "clGetMemObjectInfo");
    opencl::queue_handle queue;
    {
        auto& s = shelf();
        const std::lock_guard lock(s.mutex);
        // Scanning from the front reuses the most recently returned queue of the same context.
        for (auto it = s.idle.begin(); it != s.idle.end(); ++it)
            if (it->context == context) {
                queue = std::move(it->queue);
                s.idle.erase(it);
                break;
            }
    }
    // A new queue goes on the context's device, with no properties, so it executes in order.
    if (!queue) {
        cl_device_id device = nullptr;
        check(clGetContextInfo(context, CL_CONTEXT_DEVICES, sizeof device, &device, nullptr), "clGetContextInfo");
        cl_int status = CL_SUCCESS;
        queue = opencl::queue_handle(clCreateCommandQueue(context, device, 0, &status));
        check(status, "clCreateCommandQueue");
    }
    cl_command_queue raw = queue.get();
    // The queue keeps its context alive, so the context pointer of an idle entry stays valid.
    return std::shared_ptr<void>(raw, [context, held = std::move(queue)](void*) mutable {
        // Waiting here means no work from the last borrower is still pending when the queue is
        // lent again or dropped.
        clFinish(held.get());
        std::list<idle_queue> released;
        auto& s = shelf();
        {
            const std::lock_guard lock(s.mutex);
            s.idle.push_front({context, std::move(held)});
            while (s.idle.size() > max_idle) released.splice(released.end(), s.idle, std::prev(s.idle.end()));
        }
        // Pool cleanup and the release of the queues run after the shelf mutex is freed.
        release(released);
    });
}

void finish_queue(const void* command_queue) {
    opencl::check_enqueue(clFinish(static_cast<cl_command_queue>(const_cast<void*>(command_queue))), "clFinish");
}

// The swap empties the shelf under the lock, and the pools are cleared outside it.
void clear_queues_for_memory() {
    std::list<idle_queue> released;
    {
        auto& s = shelf();
        const std::lock_guard lock(s.mutex);
        released.swap(s.idle);
    }
    release(released);
}

} // namespace korvell
