#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace korvell {

class TextureHolder;

/// The description of a texture. Every texture is RGBA on the device; `channels` is carried along
/// but the device image always has four.
struct TextureDesc {
    /// Component format. uint8 and uint16 images are read by kernels as normalised floats
    /// (value / 255, value / 65535); uint32 has no float read and is refused by TextureHolder::Make.
    enum class PixelFormat : std::int32_t { float16 = 0, float32 = 1, uint8 = 2, uint16 = 3, uint32 = 4 };
    enum class Type : std::int32_t { texture_1d = 0, texture_2d = 1, texture_3d = 2 };
    /// Device access; the values are those of CL_MEM_READ_WRITE, CL_MEM_WRITE_ONLY and
    /// CL_MEM_READ_ONLY. `device_only` is read by MemoryHolder::Make only.
    enum class MemFlags : std::int32_t { read_write = 1, write_only = 2, read_only = 4, device_only = 8 };

    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t depth = 1;
    std::uint64_t channels = 4;
    PixelFormat pixel_format = PixelFormat::float32;
    Type type = Type::texture_2d;
    MemFlags mem_flags = MemFlags::read_write;
    /// Free text; takes no part in comparisons.
    std::string label;

    /// Equal when every field but `label` is equal.
    bool operator==(const TextureDesc& other) const noexcept;

    /// Bytes per component of a pixel format: 2, 4, 1, 2, 4; 0 for a value outside the enumeration.
    static std::uint64_t bytes_per_component(PixelFormat format) noexcept;

    /// A new texture of this description on the queue (TextureHolder::Make with host contents
    /// or none). Throws texture::memory_exception.
    std::shared_ptr<TextureHolder> make(const void* command_queue, const float* from_memory = nullptr) const;
};

} // namespace korvell
