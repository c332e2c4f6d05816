/*
 * Builds the OpenCL implementation behind the abstract MemoryHolder, so that callers only ever
 * hold the base type. The virtual destructor is defined here, out of line.
 */
#include "gpu/textures/MemoryHolder.h"

#include "gpu/opencl/MemoryHolder.h"

namespace korvell {

MemoryHolder::~MemoryHolder() = default;

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* buffer, std::size_t length,
                                                 int mem_flags) {
    return std::make_shared<opencl::MemoryHolder>(command_queue, buffer, length, mem_flags);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* memory_object) {
    return std::make_shared<opencl::MemoryHolder>(command_queue, memory_object);
}

} // namespace korvell
