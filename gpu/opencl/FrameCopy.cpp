/*
 * Copies rows of 16-byte float32 pixels between frame rows and 2D float32 textures, and between
 * two sets of frame rows. Frame rows are host memory or an OpenCL buffer object, and textures are
 * stored either as a buffer with a header in front or as an image. Each entry point checks the
 * rectangle and the rows first, and texture_rows then sends the copy to buffer_rect or image_rect
 * by the texture's memory type. Those two use a single rectangle transfer when they can, and fall
 * back to one command per row for host rows that run downwards or padded device rows going to or
 * from an image. Host transfers are complete on return, through blocking calls or a final
 * clFinish, while device-to-device copies are only enqueued.
 */
#include "gpu/opencl/FrameCopy.h"

#include "gpu/textures/TextureHolder.h"
#include "gpu/opencl/EnqueueCheck.h"
#include "gpu/opencl/TextureBuffer.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvell::opencl {

namespace {

// Bytes per pixel, which is four 32-bit floats, as texel_store requires float32 textures.
constexpr std::size_t pixel_bytes = 16;

void check(cl_int status, const char* what) {
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(status));
}

cl_mem memory_of(const void* object) { return static_cast<cl_mem>(const_cast<void*>(object)); }

/// Where a texture's texels are: a buffer with the texture header in front, or an image.
struct TexelStore {
    cl_mem memory;
    bool is_buffer;
    std::size_t row_pitch; ///< bytes per texel row (buffers)
};

// Rejects anything but float32 2D, then asks the runtime whether the memory is a buffer; any other
// memory type is handled as an image. The row pitch assumes packed rows: a texture 1920 wide gives
// 1920 x 16 = 30720 bytes.
TexelStore texel_store(const TextureHolder& texture) {
    if (texture.get_pixel_format() != TextureDesc::PixelFormat::float32 ||
        texture.get_type() != TextureDesc::Type::texture_2d)
        throw std::runtime_error("Frame rows copy only into and out of float32 2D textures");
    const cl_mem memory = memory_of(texture.get_memory());
    cl_mem_object_type type = 0;
    check(clGetMemObjectInfo(memory, CL_MEM_TYPE, sizeof type, &type, nullptr), "clGetMemObjectInfo");
    return {memory, type == CL_MEM_OBJECT_BUFFER, static_cast<std::size_t>(texture.get_width()) * pixel_bytes};
}

// The rectangle must be non-empty and end inside the texture. A rectangle at x 10 with width 20
// fits a texture 30 wide exactly.
void check_rect(const TextureHolder& texture, const TexelRect& rect) {
    if (rect.width == 0 || rect.height == 0 || rect.x + rect.width > texture.get_width() ||
        rect.y + rect.height > texture.get_height())
        throw std::runtime_error("Frame rows outside the texture");
}

// The sign of the pitch gives the row direction, and its magnitude must hold at least one packed
// row. For device rows, the buffer must also reach the end of the last row at offset + (height -
// 1) x |pitch| + width x 16. For example, offset 0, height 2, pitch 32 and width 2 need 0 + 32 +
// 32 = 64 bytes.
void check_rows(const FrameRows& rows, std::size_t width, std::size_t height) {
    if (!rows.data) throw std::runtime_error("Frame rows without pixels");
    const std::ptrdiff_t pitch = rows.pitch(width);
    const std::size_t magnitude = static_cast<std::size_t>(pitch < 0 ? -pitch : pitch);
    if (magnitude < width * pixel_bytes)
        throw std::runtime_error("Frame rows of " + std::to_string(magnitude) + " bytes are shorter than " +
                                 std::to_string(width) + " pixels");
    // OpenCL copy commands take only positive pitches, so device rows must run upwards.
    if (rows.on_device && pitch < 0) throw std::runtime_error("Rows of a buffer object cannot run downwards");
    if (rows.on_device) {
        std::size_t size = 0;
        check(clGetMemObjectInfo(memory_of(rows.data), CL_MEM_SIZE, sizeof size, &size, nullptr), "clGetMemObjectInfo");
        const std::size_t needed = rows.offset + (height - 1) * magnitude + width * pixel_bytes;
        if (size < needed)
            throw std::runtime_error("Buffer object of " + std::to_string(size) + " bytes is smaller than the " +
                                     std::to_string(needed) + " bytes of its frame rows");
    }
}

/// The host address of row `r`.
const unsigned char* host_row(const FrameRows& rows, std::size_t width, std::size_t r) {
    // With a negative pitch, row r lies r x |pitch| bytes before data, so later rows sit at lower
    // addresses.
    return static_cast<const unsigned char*>(rows.data) + static_cast<std::ptrdiff_t>(r) * rows.pitch(width);
}

/// One transfer between frame rows and a rectangle of rows `row_pitch` apart in a buffer
/// (`buffer_offset`: the rectangle's first byte), host memory or buffer object on the frame side.
void buffer_rect(cl_command_queue queue, bool to_buffer, cl_mem buffer, std::size_t buffer_offset,
                 std::size_t row_pitch, std::size_t width, std::size_t height, const FrameRows& rows) {
    // The first coordinate of a rectangle region is in bytes, hence width x 16.
    const std::size_t region[3] = {width * pixel_bytes, height, 1};
    const std::ptrdiff_t pitch = rows.pitch(width);
    // Rectangle origins put the offset into the first coordinate: offset + row * pitch.
    const std::size_t buffer_origin[3] = {buffer_offset, 0, 0};
    if (rows.on_device) {
        const std::size_t frame_origin[3] = {rows.offset, 0, 0};
        const cl_mem frame = memory_of(rows.data);
        // check_rows has refused negative pitches for device rows, so the cast keeps the value.
        const auto p = static_cast<std::size_t>(pitch);
        check_enqueue(to_buffer ? clEnqueueCopyBufferRect(queue, frame, buffer, frame_origin, buffer_origin, region, p,
                                                          0, row_pitch, 0, 0, nullptr, nullptr)
                                : clEnqueueCopyBufferRect(queue, buffer, frame, buffer_origin, frame_origin, region,
                                                          row_pitch, 0, p, 0, 0, nullptr, nullptr),
                      "clEnqueueCopyBufferRect");
        return;
    }
    const std::size_t zero[3] = {0, 0, 0};
    // The pitch cannot be zero here, because check_rows requires at least one packed row. A
    // positive host pitch takes one blocking rectangle transfer, so the host memory is done with
    // on return.
    if (pitch > 0) {
        auto* host = const_cast<void*>(rows.data);
        const auto p = static_cast<std::size_t>(pitch);
        check_enqueue(to_buffer ? clEnqueueWriteBufferRect(queue, buffer, CL_TRUE, buffer_origin, zero, region,
                                                           row_pitch, 0, p, 0, host, 0, nullptr, nullptr)
                                : clEnqueueReadBufferRect(queue, buffer, CL_TRUE, buffer_origin, zero, region,
                                                          row_pitch, 0, p, 0, host, 0, nullptr, nullptr),
                      to_buffer ? "clEnqueueWriteBufferRect" : "clEnqueueReadBufferRect");
        return;
    }
    // Rows running downwards: OpenCL pitches are positive, so one row at a time.
    for (std::size_t r = 0; r < height; ++r) {
        auto* host = const_cast<unsigned char*>(host_row(rows, width, r));
        const std::size_t at = buffer_offset + r * row_pitch;
        // Each row command is non-blocking, and the clFinish after the loop waits for all of them
        // before the host rows are handed back.
        check_enqueue(
            to_buffer
                ? clEnqueueWriteBuffer(queue, buffer, CL_FALSE, at, width * pixel_bytes, host, 0, nullptr, nullptr)
                : clEnqueueReadBuffer(queue, buffer, CL_FALSE, at, width * pixel_bytes, host, 0, nullptr, nullptr),
            to_buffer ? "clEnqueueWriteBuffer" : "clEnqueueReadBuffer");
    }
    check_enqueue(clFinish(queue), "clFinish");
}

void image_rect(cl_command_queue queue, bool to_image, cl_mem image, const TexelRect& rect, const FrameRows& rows) {
    const std::ptrdiff_t pitch = rows.pitch(rect.width);
    const std::size_t packed = rect.width * pixel_bytes;
    if (rows.on_device) {
        const cl_mem frame = memory_of(rows.data);
        // Buffer-image copies take packed rows only: a padded frame goes one row at a time.
        const bool whole = static_cast<std::size_t>(pitch) == packed;
        const std::size_t count = whole ? 1 : rect.height;
        for (std::size_t r = 0; r < count; ++r) {
            const std::size_t origin[3] = {rect.x, rect.y + r, 0};
            const std::size_t region[3] = {rect.width, whole ? rect.height : 1, 1};
            // In the per-row case, r counts rows and the offset steps by the pitch. In the whole
            // case the loop runs once with r at 0, so the offset is rows.offset.
            const std::size_t at = rows.offset + r * static_cast<std::size_t>(pitch);
            check_enqueue(
                to_image ? clEnqueueCopyBufferToImage(queue, frame, image, at, origin, region, 0, nullptr, nullptr)
                         : clEnqueueCopyImageToBuffer(queue, image, frame, origin, region, at, 0, nullptr, nullptr),
                to_image ? "clEnqueueCopyBufferToImage" : "clEnqueueCopyImageToBuffer");
        }
        return;
    }
    // A positive host pitch is passed to the image call as its row pitch, so padded host rows need
    // no per-row loop.
    if (pitch > 0) {
        const std::size_t origin[3] = {rect.x, rect.y, 0};
        const std::size_t region[3] = {rect.width, rect.height, 1};
        auto* host = const_cast<void*>(rows.data);
        const auto p = static_cast<std::size_t>(pitch);
        check_enqueue(to_image
                          ? clEnqueueWriteImage(queue, image, CL_TRUE, origin, region, p, 0, host, 0, nullptr, nullptr)
                          : clEnqueueReadImage(queue, image, CL_TRUE, origin, region, p, 0, host, 0, nullptr, nullptr),
                      to_image ? "clEnqueueWriteImage" : "clEnqueueReadImage");
        return;
    }
    for (std::size_t r = 0; r < rect.height; ++r) {
        const std::size_t origin[3] = {rect.x, rect.y + r, 0};
        const std::size_t region[3] = {rect.width, 1, 1};
        auto* host = const_cast<unsigned char*>(host_row(rows, rect.width, r));
        check_enqueue(
            to_image ? clEnqueueWriteImage(queue, image, CL_FALSE, origin, region, packed, 0, host, 0, nullptr, nullptr)
                     : clEnqueueReadImage(queue, image, CL_FALSE, origin, region, packed, 0, host, 0, nullptr, nullptr),
            to_image ? "clEnqueueWriteImage" : "clEnqueueReadImage");
    }
    // Waits for the non-blocking row transfers, so on return the host rows are filled or no longer
    // read.
    check_enqueue(clFinish(queue), "clFinish");
}

void texture_rows(cl_command_queue queue, bool to_texture, const TextureHolder& texture, const TexelRect& rect,
                  const FrameRows& rows) {
    check_rect(texture, rect);
    check_rows(rows, rect.width, rect.height);
    const TexelStore store = texel_store(texture);
    if (store.is_buffer) {
        // The byte offset of the rectangle's first texel: past the header, rect.y rows down and
        // rect.x pixels in. For example, rect (2, 3) in a texture 100 wide gives header_size + 3 x
        // 1600 + 32.
        const std::size_t offset = TextureBuffer::header_size + rect.y * store.row_pitch + rect.x * pixel_bytes;
        buffer_rect(queue, to_texture, store.memory, offset, store.row_pitch, rect.width, rect.height, rows);
    } else {
        image_rect(queue, to_texture, store.memory, rect, rows);
    }
}

} // namespace

void write_texture_rows(const void* command_queue, TextureHolder& texture, const TexelRect& rect,
                        const FrameRows& rows) {
    // The queue arrives as an opaque pointer and is used as a cl_command_queue.
    const auto queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    texture_rows(queue, true, texture, rect, rows);
}

void read_texture_rows(const void* command_queue, const TextureHolder& texture, const TexelRect& rect,
                       const FrameRows& rows) {
    const auto queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    texture_rows(queue, false, texture, rect, rows);
}

// At least one side must be a buffer object. When both are, the destination is taken as the buffer
// and the source as frame rows, and buffer_rect copies device to device.
void copy_rows(const void* command_queue, const FrameRows& from, const FrameRows& to, std::size_t width,
               std::size_t height) {
    const auto queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    if (width == 0 || height == 0) throw std::runtime_error("Frame rows without pixels");
    if (!from.on_device && !to.on_device) throw std::runtime_error("Frame rows copy needs a buffer object");
    check_rows(from, width, height);
    check_rows(to, width, height);
    // The buffer-object side is the "buffer" of the rectangle copy, the other side its frame rows.
    const bool into_buffer = to.on_device;
    const FrameRows& buffer = into_buffer ? to : from;
    const FrameRows& frame = into_buffer ? from : to;
    // The buffer side's pitch is cast to unsigned; check_rows has refused negative pitches for
    // buffer objects.
    buffer_rect(queue, into_buffer, memory_of(buffer.data), buffer.offset,
                static_cast<std::size_t>(buffer.pitch(width)), width, height, frame);
}

} // namespace korvell::opencl
