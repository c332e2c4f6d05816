#pragma once

#include "core/Error.h"
#include "gpu/textures/TextureDesc.h"
#include "gpu/textures/TextureMemoryException.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvell {

/// Mirror directions, a bit set.
enum FlipMode : std::int32_t {
    flip_columns = 1, ///< left to right
    flip_rows = 2,    ///< top to bottom
    flip_both = 3,
};

enum Rotate90Mode : std::int32_t {
    rotate_none = 0,
    rotate_counter_clockwise = 1, ///< the source's last column becomes the top row
    rotate_clockwise = 2,         ///< the source's first column, read upwards, becomes the top row
};

/// A GPU image. Made only through Make (and the Crop, Flip and Rotate90 copies); shared through
/// shared pointers, the image is released with the last owner.
class TextureHolder : public std::enable_shared_from_this<TextureHolder> {
public:
    virtual ~TextureHolder();

    /// The OpenCL command queue the texture was made on.
    virtual const void* get_command_queue() const = 0;
    /// The OpenCL image handle.
    virtual const void* get_memory() const = 0;
    virtual void* get_memory() = 0;
    /// Blocking read of the whole image, rows and slices without gaps, in the texture's own
    /// pixel format: 603 when `length` is below get_length(), 400 when the read fails.
    virtual Error get_contents(void* buffer, std::size_t length) = 0;
    /// The same into a vector sized to get_length() / 4 floats.
    virtual Error get_contents_vector(std::vector<float>& buffer) = 0;
    /// Enqueues a device copy of the image into an OpenCL buffer object (not waited for).
    virtual Error copy_to_buffer(void* buffer) = 0;
    virtual std::uint64_t get_width() const = 0;
    virtual std::uint64_t get_height() const = 0;
    virtual std::uint64_t get_depth() const = 0;
    virtual std::uint64_t get_channels() const = 0;
    /// width x height x depth x channels x bytes per component.
    virtual std::uint64_t get_length() const = 0;
    virtual TextureDesc::PixelFormat get_pixel_format() const = 0;
    virtual TextureDesc::Type get_type() const = 0;
    virtual TextureDesc get_desc() const = 0;

    /// A texture on `command_queue`. `from_memory` is null (contents undefined), host memory
    /// holding get_length() bytes in the image's layout, or, with `is_device_memory`, an OpenCL
    /// buffer or 2D image whose contents are copied on the device. The image may be one that an
    /// earlier texture of the same description left behind (texture_pool). Every failure throws
    /// texture::memory_exception (and writes one line to the debug log).
    static std::shared_ptr<TextureHolder> Make(const void* command_queue, const TextureDesc& desc,
                                               const float* from_memory = nullptr, bool is_device_memory = false);

    /// The source without the given fractions of its width (left, right) and height (top,
    /// bottom); empty when nothing would remain. Fractions that are negative, not numbers or add
    /// up to more than the whole throw texture::memory_exception.
    static std::shared_ptr<TextureHolder> Crop(const std::shared_ptr<TextureHolder>& source, float left, float right,
                                               float top, float bottom, TextureDesc::PixelFormat pixel_format);
    static std::shared_ptr<TextureHolder> Crop(const std::shared_ptr<TextureHolder>& source, float left, float right,
                                               float top, float bottom);
    /// A mirrored copy.
    static std::shared_ptr<TextureHolder> Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode,
                                               TextureDesc::PixelFormat pixel_format);
    static std::shared_ptr<TextureHolder> Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode);
    /// A quarter-turned copy (mode 0: an unturned copy).
    static std::shared_ptr<TextureHolder> Rotate90(const std::shared_ptr<TextureHolder>& source, Rotate90Mode mode,
                                                   TextureDesc::PixelFormat pixel_format);
    static std::shared_ptr<TextureHolder> Rotate90(const std::shared_ptr<TextureHolder>& source, Rotate90Mode mode);
};

} // namespace korvell
