#include "gpu/impl/TextureInput.h"

#include "gpu/textures/TextureHolder.h"
#include "gpu/impl/PictureHeader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <exception>
#include <limits>

namespace korvell::impl {

namespace {

using PixelFormat = TextureDesc::PixelFormat;

/// The factor that brings a picture's depth to the target's range: 8-bit 255 becomes 255 in
/// uint8, 65280 in uint16 and 255/256 in float formats. 0 for depths that are not taken.
double scale_for(int depth, PixelFormat target) {
    const int column = target == PixelFormat::uint8 ? 0 : target == PixelFormat::uint16 ? 1 : 2;
    switch (depth) {
    case CV_8U:
    case CV_8S: return std::array{1.0, 256.0, 1.0 / 256.0}[column];
    case CV_16U: return std::array{1.0 / 256.0, 1.0, 1.0 / 65536.0}[column];
    case CV_32S: return std::array{1.0 / 65536.0, 1.0 / 256.0, 5.960464477539063e-08}[column];
    case CV_16F:
    case CV_32F:
    case CV_64F: return std::array{256.0, 65536.0, 1.0}[column];
    default: return 0.0;
    }
}

/// Four components of the target format's host type.
int target_type(PixelFormat target) {
    switch (target) {
    case PixelFormat::uint8: return CV_8UC4;
    case PixelFormat::uint16: return CV_16UC4;
    // A float16 texture is filled from half floats; 32-bit floats would be read as pairs of halves.
    case PixelFormat::float16: return CV_16FC4;
    default: return CV_32FC4;
    }
}

bool multiply(std::size_t a, std::size_t b, std::size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

/// TIFF compressions decoded: none, LZW, Deflate (under both its codes) and PackBits.
bool compression_taken(std::uint32_t compression) {
    return compression == 1 || compression == 5 || compression == 8 || compression == 32946 || compression == 32773;
}

std::size_t round_up_16(std::size_t side) { return (side + 15) / 16 * 16; }

/// The most bytes a compression can make of one byte of a tile or strip: PackBits makes 128 of
/// two, a Deflate length and distance code of two bits 258 (1032 a byte), and libtiff's LZW
/// decoder a string of at most 5119 bytes of a code of at least nine bits.
std::uint64_t max_expansion(std::uint32_t compression) {
    switch (compression) {
    case 32773: return 64;
    case 8:
    case 32946: return 1032;
    case 5: return 5120;
    default: return 1;
    }
}

const char* block_kind(const picture_header& header) { return header.tiled ? "tile" : "strip"; }

/// The refusal of a TIFF whose samples, directory or blocks the decoder would spend far more on
/// than the file's size, or whose damaged blocks it would skip and load as black.
Error check_tiff_layout(const picture_header& header, std::size_t file_bytes) {
    const auto bits = header.bits_per_sample;
    if (bits != 8 && bits != 16 && bits != 32)
        return {ErrorCode::failed, format_error_message("TIFF samples of %u bits are not supported: only 8, 16 and 32 "
                                                        "bits are decoded", bits)};
    // CIELab, YCbCr, CMYK and the rest go through libtiff's colour tables, rebuilt for every tile.
    if (header.photometric && *header.photometric > 3)
        return {ErrorCode::failed, format_error_message("TIFF photometric interpretation %u is not supported: only "
                                                        "MinIsWhite, MinIsBlack, RGB and Palette are decoded",
                                                        *header.photometric)};
    if (header.tiled && (header.block_width % 16 != 0 || header.block_height % 16 != 0))
        return {ErrorCode::failed, format_error_message("TIFF tiles of %zu x %zu are not multiples of 16 a side",
                                                        header.block_width, header.block_height)};
    if (header.directory_value_bytes > file_bytes)
        return {ErrorCode::failed, format_error_message("TIFF directory values take %llu bytes, more than the %zu "
                                                        "bytes of the file",
                                                        static_cast<unsigned long long>(header.directory_value_bytes),
                                                        file_bytes)};
    if (header.located_blocks < header.blocks)
        return {ErrorCode::failed, format_error_message("TIFF offsets and byte counts locate %llu of its %llu %ss",
                                                        static_cast<unsigned long long>(header.located_blocks),
                                                        static_cast<unsigned long long>(header.blocks),
                                                        block_kind(header))};
    if (header.block_past_end)
        return {ErrorCode::failed, format_error_message("TIFF %s %llu runs past the end of the file", block_kind(header),
                                                        static_cast<unsigned long long>(*header.block_past_end))};
    if (const auto& block = header.densest_block;
        block && block->decoded_bytes > static_cast<unsigned __int128>(block->bytes) * max_expansion(header.compression))
        return {ErrorCode::failed,
                format_error_message("TIFF %s %llu of %llu bytes cannot hold the %llu bytes of its pixels under "
                                     "compression %u",
                                     block_kind(header), static_cast<unsigned long long>(block->index),
                                     static_cast<unsigned long long>(block->bytes),
                                     static_cast<unsigned long long>(block->decoded_bytes), header.compression)};
    return {};
}

/// Whether a TIFF's tiles or strips stay near what its picture needs. Tiles are bounded side by
/// side, not by area: OpenCV decodes ceil(width / tile width) x ceil(height / tile length) of them,
/// so a long thin tile of a modest area would be decoded many times over.
bool blocks_fit(const picture_header& header) {
    constexpr std::size_t loose = TextureInput::max_loose_block_side;
    const std::size_t width = round_up_16(header.width), height = round_up_16(header.height);
    if (header.tiled)
        return (header.block_width <= loose && header.block_height <= loose) ||
               (header.block_width <= width && header.block_height <= height);
    // A strip is as wide as the picture; libtiff decodes no row beyond its height.
    return header.block_height <= height || header.block_height <= loose * loose / header.block_width;
}

/// The refusal of what other fields than the size would make the decoder allocate; no error when
/// the picture's work stays near its size.
Error check_decoding_work(const picture_header& header) {
    if (header.format == picture_format::png) {
        if (header.chunk_past_end) return {ErrorCode::failed, "TextureInput: a PNG chunk runs past the end of the image bytes"};
        if (header.metadata_bytes > TextureInput::max_png_metadata_bytes)
            return {ErrorCode::failed,
                    format_error_message("PNG text and colour profile chunks inflate to more than %zu bytes",
                                         TextureInput::max_png_metadata_bytes)};
        return {};
    }
    if (!compression_taken(header.compression))
        return {ErrorCode::failed, format_error_message("TIFF compression %u is not supported: only none, LZW, "
                                                        "Deflate and PackBits are decoded",
                                                        header.compression)};
    if (!blocks_fit(header))
        return {ErrorCode::failed,
                format_error_message("TIFF %s of %zu x %zu exceed both the %zu x %zu picture and %zu x %zu pixels",
                                     header.tiled ? "tiles" : "strips", header.block_width, header.block_height,
                                     header.width, header.height, TextureInput::max_loose_block_side,
                                     TextureInput::max_loose_block_side)};
    return {};
}

} // namespace

std::size_t TextureInput::converted_bytes(std::size_t pixels, TextureDesc::PixelFormat target) {
    const int type = target_type(target);
    const std::size_t texel = type == CV_8UC4 ? 4 : type == CV_16UC4 ? 8 : 4 * sizeof(float);
    return pixels * texel;
}

TextureInput::TextureInput(const void* command_queue, TextureDesc::PixelFormat format)
    : korvell::Command(command_queue, true), pixel_format(format) {}

Error TextureInput::convert(cv::Mat& picture) const {
    try {
        if (picture.depth() == CV_16S) return {ErrorCode::not_supported_format, format_error_message("Image pixel depth is not supported")};
        const double scale = scale_for(picture.depth(), pixel_format);
        if (scale == 0.0) return {ErrorCode::not_supported_format, format_error_message("Image pixel depth is not supported")};
        switch (picture.channels()) {
        case 1: cv::cvtColor(picture, picture, cv::COLOR_GRAY2RGBA); break;
        case 3: cv::cvtColor(picture, picture, cv::COLOR_BGR2RGBA); break;
        case 4: cv::cvtColor(picture, picture, cv::COLOR_BGRA2RGBA); break;
        default:
            return {ErrorCode::not_supported_format, format_error_message("Image channels depth is not supported")};
        }
        const int type = target_type(pixel_format);
        if (type == CV_16FC4) {
            // convertTo scales only on the way to 32-bit floats.
            picture.convertTo(picture, CV_32FC4, scale);
            picture.convertTo(picture, CV_16FC4);
        } else {
            picture.convertTo(picture, type, scale);
        }
        return {};
    } catch (const std::exception& error) {
        return {ErrorCode::failed, error.what()};
    }
}

Error TextureInput::decode_picture(const std::vector<std::uint8_t>& image, cv::Mat& picture,
                                   const texture_layout_rules* rules) const {
    if (image.empty()) return {ErrorCode::failed, "TextureInput: no image bytes"};
    // Everything that can be refused is refused from the header, before the decoder allocates.
    const auto header = read_picture_header(image.data(), image.size(), max_png_metadata_bytes);
    if (!header)
        return {ErrorCode::failed, picture_format_of(image.data(), image.size())
                                       ? "TextureInput: the image bytes could not be decoded"
                                       : "TextureInput: the image bytes are not a PNG or TIFF picture"};
    if (header->width > max_picture_side || header->height > max_picture_side)
        return {ErrorCode::failed, format_error_message("Picture size %zu x %zu exceeds the limit of %zu x %zu",
                                                        header->width, header->height, max_picture_side,
                                                        max_picture_side)};
    // Both sides within the limit still allow pictures whose decoding and conversion take
    // gigabytes; the decoder allocates the whole picture before it reads a single row.
    const std::size_t pixels = header->width * header->height;
    const std::size_t bytes = converted_bytes(pixels, pixel_format);
    if (pixels > max_picture_pixels || bytes > max_converted_bytes)
        return {ErrorCode::failed,
                format_error_message("Picture size %zu x %zu (%zu pixels, %zu bytes once converted) exceeds the "
                                     "limit of %zu pixels and %zu bytes",
                                     header->width, header->height, pixels, bytes, max_picture_pixels,
                                     max_converted_bytes)};
    if (Error error = check_decoding_work(*header)) return error;
    if (rules)
        if (Error error = check_size(header->width, header->height, 1, *rules)) return error;
    if (header->format == picture_format::tiff)
        if (Error error = check_tiff_layout(*header, image.size())) return error;
    try {
        // The decode applies no orientation, so eXIf chunks are of no use to it.
        picture = header->exif_chunks.empty() ? cv::imdecode(image, cv::IMREAD_UNCHANGED)
                                              : cv::imdecode(without_ranges(image, header->exif_chunks), cv::IMREAD_UNCHANGED);
    } catch (const std::exception& error) {
        return {ErrorCode::failed, error.what()};
    }
    if (picture.empty()) return {ErrorCode::failed, "TextureInput: the image bytes could not be decoded"};
    if (static_cast<std::size_t>(picture.cols) != header->width || static_cast<std::size_t>(picture.rows) != header->height)
        return {ErrorCode::failed, "TextureInput: the decoded picture's size differs from its header"};
    return convert(picture);
}

Error TextureInput::load(const std::vector<std::uint8_t>& image, const texture_layout_rules& rules) {
    cv::Mat picture;
    if (Error error = decode_picture(image, picture, &rules)) return error;
    if (!picture.isContinuous()) picture = picture.clone();
    return load_raw(picture.data, picture.total() * picture.elemSize(), static_cast<std::size_t>(picture.cols),
                    static_cast<std::size_t>(picture.rows), 1, rules);
}

Error TextureInput::check_device_limits(std::size_t width, std::size_t height, std::size_t depth, bool volume) const {
    if (width == 0 || height == 0 || depth == 0)
        return {ErrorCode::not_supported_format,
                format_error_message("Texture size %zu x %zu x %zu is empty", width, height, depth)};
    try {
        const auto limit = get_max_texture_size(volume ? 2 : 1);
        if (width > limit.width || height > limit.height || depth > limit.depth)
            return {ErrorCode::failed,
                    format_error_message("Texture size %zu x %zu x %zu exceeds the device's image limit of %llu x %llu x %llu",
                                         width, height, depth, static_cast<unsigned long long>(limit.width),
                                         static_cast<unsigned long long>(limit.height),
                                         static_cast<unsigned long long>(limit.depth))};
    } catch (const std::exception& error) {
        return {ErrorCode::failed, error.what()};
    }
    return {};
}

Error TextureInput::check_size(std::size_t width, std::size_t height, std::size_t depth,
                               const texture_layout_rules& rules) const {
    if (rules.check)
        if (Error error = rules.check(width, height, depth)) return error;
    return check_device_limits(width, height, depth, rules.volume || depth >= 2);
}

Error TextureInput::load_raw(const void* data, std::size_t length, std::size_t width, std::size_t height,
                             std::size_t depth, const texture_layout_rules& rules) {
    if (Error error = check_size(width, height, depth, rules)) return error;
    const bool volume = rules.volume || depth >= 2;

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.channels = 4;
    desc.pixel_format = pixel_format;
    desc.type = volume ? TextureDesc::Type::texture_3d
                : height == 1 ? TextureDesc::Type::texture_1d
                              : TextureDesc::Type::texture_2d;
    desc.mem_flags = TextureDesc::MemFlags::read_write;

    std::size_t needed = 0;
    const std::size_t component = TextureDesc::bytes_per_component(pixel_format);
    if (!multiply(width, height, needed) || !multiply(needed, depth, needed) || !multiply(needed, 4 * component, needed))
        return {ErrorCode::failed, format_error_message("Texture size %zu x %zu x %zu is too large", width, height, depth)};
    if (!data || length < needed)
        return {ErrorCode::memory_error,
                format_error_message("Texture data of %zu bytes is shorter than the %zu bytes of a %zu x %zu x %zu texture",
                                     data ? length : 0, needed, width, height, depth)};

    std::shared_ptr<TextureHolder> made;
    try {
        made = TextureHolder::Make(get_command_queue(), desc, static_cast<const float*>(data), false);
    } catch (const std::exception& error) {
        return {ErrorCode::failed, error.what()};
    }
    if (!made)
        return {ErrorCode::not_supported_format, format_error_message("Texture could not be created from the image")};
    texture = std::move(made);
    return {};
}

} // namespace korvell::impl
