#pragma once

namespace korvell::processor {

/// Releases the device memory kept for frames to come that no frame holds now: the grain
/// kernels' working textures first (they go back to the texture pool), then everything the GPU
/// layer's pools keep idle. For when no instance is left to render; any thread.
void release_idle_memory();

} // namespace korvell::processor
