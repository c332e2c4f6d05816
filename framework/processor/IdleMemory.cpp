/*
 * Clears the grain texture cache first, then releases the GPU layer's idle pooled device memory.
 */
#include "framework/processor/IdleMemory.h"

#include "framework/look/grain_texture_cache.h"
#include "gpu/runtime/IdleDeviceMemory.h"

namespace korvell::processor {

void release_idle_memory() {
    grain_texture_cache_instance().clear();
    release_idle_device_memory();
}

} // namespace korvell::processor
