/*
 * Clears the texture pool, the buffer pool and the staging buffers in turn, one after another.
 */
#include "gpu/runtime/IdleDeviceMemory.h"

#include "gpu/textures/BufferPool.h"
#include "gpu/textures/TexturePool.h"
#include "gpu/transfer/StagingBuffers.h"

namespace korvell {

void release_idle_device_memory() {
    texture_pool_instance().clear();
    buffer_pool_instance().clear();
    clear_staging_buffers();
}

} // namespace korvell
