/*
 * Makes GPU textures through the process-wide pool and derives cropped, mirrored and
 * quarter-turned copies of existing ones. Make forwards to texture_pool_instance() and turns each
 * failure into texture::memory_exception after one debug log line. Crop, Flip and Rotate90 check
 * the source with require, copy its description with the requested pixel format and new size, and
 * hand it to run_layout_kernel. That helper makes the destination on the source's queue and
 * enqueues one kernel over it. The overloads without a pixel format keep the source's.
 */
#include "gpu/textures/TextureHolder.h"

#include "core/DebugLog.h"
#include "gpu/runtime/Function.h"
#include "gpu/textures/TexturePool.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace korvell {

TextureHolder::~TextureHolder() = default;

std::shared_ptr<TextureHolder> TextureHolder::Make(const void* command_queue, const TextureDesc& desc,
                                                   const float* from_memory, bool is_device_memory) {
    try {
        return texture_pool_instance().make(command_queue, desc, from_memory, is_device_memory);
    } catch (const texture::memory_exception& error) {
        debug_log_error(true, "TextureHolder::Make: memory error: %s", error.what());
        // memory_exception is no runtime_error, so without this branch it would fall to the
        // catch-all and lose its text.
        throw texture::memory_exception(error.what());
    } catch (const std::runtime_error& error) {
        debug_log_error(true, "TextureHolder::Make: %s", error.what());
        throw texture::memory_exception(error.what());
    } catch (...) {
        debug_log_error(true, "TextureHolder::Make: unknown error");
        throw texture::memory_exception("Texture GPU memory allocation error");
    }
}

namespace {

/// Runs one of the layout kernels from `source` into a new texture of `desc`; returns as soon as
/// the kernel is enqueued.
template <typename Arguments>
std::shared_ptr<TextureHolder> run_layout_kernel(const std::shared_ptr<TextureHolder>& source, const char* kernel_name,
                                                 const TextureDesc& desc, Arguments arguments) {
    const void* queue = source->get_command_queue();
    Function function(queue, kernel_name, false, std::string());
    auto destination = desc.make(queue);
    function.execute_sized_by_block([&](CommandEncoder& encoder) {
        // Slots 0 and 1 are the same for every layout kernel; each caller's extra arguments start
        // at slot 2.
        encoder.set(source, 0);
        encoder.set(destination, 1);
        arguments(encoder);
        // The work size follows the destination: the remaining texels for Crop, the swapped size
        // for a quarter turn.
        return CommandEncoder::Size::From(destination);
    });
    return destination;
}

std::shared_ptr<TextureHolder> require(const std::shared_ptr<TextureHolder>& source, const char* operation) {
    if (!source) throw texture::memory_exception(std::string(operation) + ": no source texture");
    return source;
}

} // namespace

std::shared_ptr<TextureHolder> TextureHolder::Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                                   float right, float top, float bottom,
                                                   TextureDesc::PixelFormat pixel_format) {
    require(source, "TextureHolder::Crop");
    const float width = static_cast<float>(source->get_width());
    const float height = static_cast<float>(source->get_height());
    // floor rounds each cut down to whole texels: a 200 x 100 source with left 0.25, right 0.5,
    // top 0.1 and bottom 0 loses 50, 100, 10 and 0.
    const float amounts[4] = {std::floor(width * left), std::floor(width * right), std::floor(height * top),
                              std::floor(height * bottom)};
    // Negative or too large amounts would wrap the unsigned size to a huge texture.
    for (const float amount : amounts)
        if (!(amount >= 0.0f)) throw texture::memory_exception("TextureHolder::Crop: crop fractions must not be negative");
    // The test above also refuses NaN, since every comparison with NaN is false. Bounding each cut
    // here keeps the int64 values below in range, and their sum is checked after them.
    if (amounts[0] > width || amounts[1] > width || amounts[2] > height || amounts[3] > height)
        throw texture::memory_exception("TextureHolder::Crop: crop fractions must not exceed 1");
    const auto l = static_cast<std::int64_t>(amounts[0]);
    const auto r = static_cast<std::int64_t>(amounts[1]);
    const auto t = static_cast<std::int64_t>(amounts[2]);
    const auto b = static_cast<std::int64_t>(amounts[3]);
    const auto source_width = static_cast<std::int64_t>(source->get_width());
    const auto source_height = static_cast<std::int64_t>(source->get_height());
    // Removing exactly the whole width or height returns null rather than throwing: left 0.5 and
    // right 0.5 cut 100 + 100 of 200.
    if (l + r == source_width || t + b == source_height) return nullptr;
    // Each cut alone fits, but two may still add up to more, as left 0.75 and right 0.5 cutting
    // 150 + 100 of 200.
    if (l + r > source_width || t + b > source_height)
        throw texture::memory_exception("TextureHolder::Crop: crop of " + std::to_string(l + r) + " x " +
                                        std::to_string(t + b) + " exceeds the texture of " +
                                        std::to_string(source_width) + " x " + std::to_string(source_height));

    TextureDesc desc = source->get_desc();
    desc.pixel_format = pixel_format;
    // The example leaves 200 - 150 = 50 by 100 - 10 = 90 texels.
    desc.width = static_cast<std::uint64_t>(source_width - (l + r));
    desc.height = static_cast<std::uint64_t>(source_height - (t + b));
    return run_layout_kernel(source, "kernel_crop", desc, [&](CommandEncoder& encoder) {
        // Only the left and top cuts reach the kernel, as the source offset of the destination's
        // first texel; the right and bottom ones act only through the size.
        encoder.set(static_cast<std::int32_t>(l), 2);
        encoder.set(static_cast<std::int32_t>(t), 3);
    });
}

std::shared_ptr<TextureHolder> TextureHolder::Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                                   float right, float top, float bottom) {
    // require comes first so the source's pixel format can be read; the delegate checks again.
    return Crop(source, left, right, top, bottom, require(source, "TextureHolder::Crop")->get_pixel_format());
}

std::shared_ptr<TextureHolder> TextureHolder::Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode,
                                                   TextureDesc::PixelFormat pixel_format) {
    require(source, "TextureHolder::Flip");
    TextureDesc desc = source->get_desc();
    desc.pixel_format = pixel_format;
    return run_layout_kernel(source, "kernel_flip", desc, [&](CommandEncoder& encoder) {
        // Bit 1 of the mode goes to slot 2 as columns and bit 2 to slot 3 as rows: flip_both (3)
        // sets both, flip_rows (2) only slot 3.
        encoder.set(static_cast<std::uint32_t>(mode & 1 ? 1 : 0), 2);
        encoder.set(static_cast<std::uint32_t>(mode & 2 ? 1 : 0), 3);
    });
}

std::shared_ptr<TextureHolder> TextureHolder::Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode) {
    return Flip(source, mode, require(source, "TextureHolder::Flip")->get_pixel_format());
}

std::shared_ptr<TextureHolder> TextureHolder::Rotate90(const std::shared_ptr<TextureHolder>& source, Rotate90Mode mode,
                                                       TextureDesc::PixelFormat pixel_format) {
    require(source, "TextureHolder::Rotate90");
    TextureDesc desc = source->get_desc();
    desc.pixel_format = pixel_format;
    // The kernel turns only for the two quarter turns and copies for any other value, so only
    // they swap the size (a swapped copy would stretch the edge texels over the rest).
    if (mode == rotate_counter_clockwise || mode == rotate_clockwise) std::swap(desc.width, desc.height);
    return run_layout_kernel(source, "kernel_rotate90", desc, [&](CommandEncoder& encoder) {
        encoder.set(static_cast<std::int32_t>(mode), 2);
    });
}

std::shared_ptr<TextureHolder> TextureHolder::Rotate90(const std::shared_ptr<TextureHolder>& source,
                                                       Rotate90Mode mode) {
    // Same delegation as Crop's, with the source's pixel format.
    return Rotate90(source, mode, require(source, "TextureHolder::Rotate90")->get_pixel_format());
}

} // namespace korvell
