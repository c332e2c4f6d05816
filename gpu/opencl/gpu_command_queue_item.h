#pragma once

#include "gpu/opencl/Handle.h"

namespace korvell::opencl {

/// One pooled command queue; owns it. `busy` is guarded by the owning gpu_device_item's mutex.
struct gpu_command_queue_item {
    bool busy = false;
    queue_handle queue;
};

} // namespace korvell::opencl
