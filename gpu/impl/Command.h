/*
 * Pairs the OpenCL context built from a command queue with a wait-for-completion flag.
 */
#pragma once

#include "gpu/opencl/Context.h"

namespace korvell::impl {

struct Command {
    Command(const void* command_queue, bool wait) : context(command_queue), wait_until_completed(wait) {}

    opencl::Context context;
    bool wait_until_completed;
};

} // namespace korvell::impl
