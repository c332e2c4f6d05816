/*
 * Compares texture descriptions while ignoring the label, gives the byte size of each component
 * format, and makes a texture by passing the description to TextureHolder::Make.
 */
#include "gpu/textures/TextureDesc.h"

#include "gpu/textures/TextureHolder.h"

namespace korvell {

bool TextureDesc::operator==(const TextureDesc& other) const noexcept {
    return width == other.width && height == other.height && depth == other.depth && channels == other.channels &&
           pixel_format == other.pixel_format && type == other.type && mem_flags == other.mem_flags;
}

std::uint64_t TextureDesc::bytes_per_component(PixelFormat format) noexcept {
    switch (format) {
        case PixelFormat::float16: return 2;
        case PixelFormat::float32: return 4;
        case PixelFormat::uint8: return 1;
        case PixelFormat::uint16: return 2;
        case PixelFormat::uint32: return 4;
    }
    // Reached only for a value outside the enumeration, because every enumerator returns inside
    // the switch. For example, a float16 texture takes 4 components × 2 = 8 bytes per texel.
    return 0;
}

std::shared_ptr<TextureHolder> TextureDesc::make(const void* command_queue, const float* from_memory) const {
    return TextureHolder::Make(command_queue, *this, from_memory, false);
}

} // namespace korvell
