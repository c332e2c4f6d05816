#pragma once

namespace korvell {

/// Releases the device memory that the pools keep idle for later frames, on every device: the
/// textures, the blurs' scratch planes and the staging buffers. Memory in use is not touched; it
/// comes back to the pools when its last owner lets go. Any thread, at any time.
void release_idle_device_memory();

} // namespace korvell
