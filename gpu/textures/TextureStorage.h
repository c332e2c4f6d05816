#pragma once

#include <optional>
#include <string_view>

namespace korvell {

class TextureHolder;

/// How textures live on a device, and so how its kernel program is built: OpenCL images (graphics
/// cards, whose samplers filter in hardware) or global buffers that start with a 16-byte header
/// (CPU devices, where every image access is a slow library call). Kernels see one texture layer
/// either way (gpu/kernels/texture.h); a texture is one kernel argument in both.
enum class TextureStorage : int { image = 0, buffer = 1 };

/// Texels of a row that one work item of a lane-wise kernel handles in each storage: KRVL_LANES of
/// the texture layer (gpu/kernels/texture.h), which chooses its lanes with its storage.
constexpr unsigned texture_lanes(TextureStorage storage) { return storage == TextureStorage::buffer ? 16u : 1u; }

/// The environment variable that forces one storage on every device, for tests and benchmarks:
/// "image" or "buffer". Read once, at the first decision of the process.
inline constexpr const char* texture_storage_variable = "KORVELL_TEXTURE_STORAGE";

/// "image" or "buffer"; empty for anything else.
std::optional<TextureStorage> parse_texture_storage(std::string_view text);

/// The storage a device gets unless it is forced: buffers on CPU devices, images on the others.
TextureStorage default_texture_storage(bool cpu_device);

/// The storage of textures and kernel programs on the queue's device: the override when set, else
/// the environment variable when it names a storage, else the device's default. Throws
/// std::runtime_error when the queue's device cannot be read.
TextureStorage texture_storage(const void* command_queue);

/// How this texture is stored.
TextureStorage texture_storage_of(const TextureHolder& texture);

/// Replaces the environment's choice for every device from now on; empty returns to it. For tests
/// and benchmarks that compare both storages in one process: textures and kernels keep the storage
/// they were made with, caches of textures tell the storages apart, and a kernel refuses a texture
/// of the other storage.
void set_texture_storage_override(std::optional<TextureStorage> storage);

} // namespace korvell
