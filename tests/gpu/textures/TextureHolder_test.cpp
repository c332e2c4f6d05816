/*
 * Tests texture and memory holders on a live OpenCL queue: descriptor defaults, byte lengths per
 * pixel format, uploads from host and device, readbacks, crops, flips, rotations and copies into
 * buffers. It also checks the error each operation refuses with. Expected pixels come from helpers
 * that upload a known host image, and the pass kernel turns textures of other formats into float32
 * for reading. Readbacks hold four floats per texel, row by row, which the texel helper indexes.
 */
#include "gpu/textures/TextureHolder.h"

#include "gpu/runtime/Command.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/runtime/PassKernel.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace korvell {
namespace {

using PF = TextureDesc::PixelFormat;
using test::desc_2d;
using test::download;
using test::GpuTest;
using test::position_pixels;
using test::upload;

TEST(TextureDesc, DefaultsAndEquality) {
    const TextureDesc desc;
    EXPECT_EQ(desc.width, 0u);
    EXPECT_EQ(desc.height, 0u);
    EXPECT_EQ(desc.depth, 1u);
    EXPECT_EQ(desc.channels, 4u);
    EXPECT_EQ(desc.pixel_format, PF::float32);
    EXPECT_EQ(desc.type, TextureDesc::Type::texture_2d);
    EXPECT_EQ(desc.mem_flags, TextureDesc::MemFlags::read_write);
    EXPECT_TRUE(desc.label.empty());

    TextureDesc labelled = desc;
    labelled.label = "intermediate";
    // Equality ignores the label but compares the memory flags.
    EXPECT_EQ(labelled, desc);
    TextureDesc other = desc;
    other.mem_flags = TextureDesc::MemFlags::read_only;
    EXPECT_NE(other, desc);
}

/// The texture's pixel (x, y) of a readback of a w-wide float32 texture.
std::vector<float> texel(const std::vector<float>& pixels, std::size_t width, std::size_t x, std::size_t y) {
    // Texel (x, y) starts at float (y × width + x) × 4; for example, (2, 1) of a 10-wide readback
    // starts at 48.
    const auto at = pixels.begin() + static_cast<std::ptrdiff_t>((y * width + x) * 4);
    return {at, at + 4};
}

class TextureHolderTest : public GpuTest {};

TEST_F(TextureHolderTest, LengthFollowsThePixelFormat) {
    struct length_case {
        PF format;
        std::uint64_t length;
    };
    // A 1920 × 1080 texture of four channels has 2,073,600 texels. At 16 bytes each in float32
    // that is 33,177,600 bytes, at 8 in float16 or uint16 it is 16,588,800, and at 4 in uint8 it
    // is 8,294,400.
    for (const auto& c : {length_case{PF::float32, 33'177'600}, length_case{PF::float16, 16'588'800},
                          length_case{PF::uint8, 8'294'400}, length_case{PF::uint16, 16'588'800}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(TextureHolder::Make(queue(), desc_2d(1920, 1080, c.format))->get_length(), c.length);
    }
}

TEST_F(TextureHolderTest, HostContentsRoundTrip) {
    const auto pixels = position_pixels(4, 2);
    const auto texture = upload(queue(), 4, 2, pixels);
    EXPECT_EQ(texture->get_command_queue(), queue());
    std::vector<float> read;
    // The returned error is false on success, and the vector is resized to the texture's 4 × 2 × 4
    // = 32 floats.
    EXPECT_FALSE(texture->get_contents_vector(read));
    EXPECT_EQ(read.size(), 32u);
    EXPECT_EQ(read, pixels);
}

// Cached profile LUTs are one texture shared by every render thread.
TEST_F(TextureHolderTest, SharedTextureReadsBackOnSeveralThreadsAtOnce) {
    const auto pixels = position_pixels(16, 8);
    const auto texture = upload(queue(), 16, 8, pixels);
    std::vector<std::vector<float>> reads(4);
    std::vector<std::thread> readers;
    for (auto& read : reads) {
        // Four threads read the same texture twenty times each, all at once; each read must return
        // the full uploaded contents.
        readers.emplace_back([&texture, &read] {
            for (int i = 0; i < 20; ++i) EXPECT_FALSE(texture->get_contents_vector(read));
        });
    }
    for (auto& reader : readers) reader.join();
    for (const auto& read : reads) EXPECT_EQ(read, pixels);
}

TEST_F(TextureHolderTest, ShortBufferIsRefusedAndLeftUntouched) {
    const auto texture = upload(queue(), 4, 2, position_pixels(4, 2));
    // One byte short of the texture's length, and filled with 0xAB so that any partial write would
    // show.
    std::vector<unsigned char> buffer(texture->get_length() - 1, 0xAB);
    const Error error = texture->get_contents(buffer.data(), buffer.size());
    // The refusal carries code 603 and a message. Checking every byte afterwards proves nothing
    // was copied.
    EXPECT_EQ(error.value(), 603);
    EXPECT_EQ(error.text, "Texture length greater then buffer length");
    for (const unsigned char byte : buffer) ASSERT_EQ(byte, 0xAB);
}

TEST_F(TextureHolderTest, SmallIntegerFormatsAreReadAsNormalisedFloats) {
    const std::vector<std::uint8_t> bytes = {0, 51, 255, 255, 102, 204, 0, 255};
    // Make takes the initial pixels as a float pointer whatever the format, so the raw bytes and
    // words are passed through a cast.
    auto texture8 = TextureHolder::Make(queue(), desc_2d(2, 1, PF::uint8), reinterpret_cast<const float*>(bytes.data()));
    const std::vector<std::uint16_t> words = {0, 65535, 13107, 65535};
    auto texture16 =
        TextureHolder::Make(queue(), desc_2d(1, 1, PF::uint16), reinterpret_cast<const float*>(words.data()));

    auto to_float = [&](const std::shared_ptr<TextureHolder>& texture) {
        auto destination = TextureHolder::Make(queue(), desc_2d(texture->get_width(), 1));
        // The pass kernel reads the integer texture as normalised floats and writes them into a
        // float32 texture of the same width.
        PassKernel(queue(), texture, destination, false, "").process();
        return download(destination);
    };
    const auto floats8 = to_float(texture8);
    // Each byte reads as its value over 255: 51 gives 0.2, 102 gives 0.4 and 204 gives 0.8.
    const std::vector<float> expected8 = {0.0f, 0.2f, 1.0f, 1.0f, 0.4f, 0.8f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < expected8.size(); ++i) EXPECT_NEAR(floats8[i], expected8[i], 1e-6f) << i;
    const auto floats16 = to_float(texture16);
    // Words read as their value over 65535, so 13107 gives 0.2.
    const std::vector<float> expected16 = {0.0f, 1.0f, 0.2f, 1.0f};
    for (std::size_t i = 0; i < expected16.size(); ++i) EXPECT_NEAR(floats16[i], expected16[i], 1e-6f) << i;
}

TEST_F(TextureHolderTest, MakeRefusesWithOneExceptionType) {
    struct refused_case {
        const char* name;
        TextureDesc desc;
        std::string message_start;
    };
    TextureDesc uint32 = desc_2d(2, 2, PF::uint32);
    // Out-of-range enumerator values cast from integers drive the unknown-format and unknown-type
    // refusals.
    TextureDesc bad_format = desc_2d(2, 2, static_cast<PF>(9));
    TextureDesc bad_type = desc_2d(2, 2);
    bad_type.type = static_cast<TextureDesc::Type>(7);
    TextureDesc one_channel = desc_2d(2, 2);
    one_channel.channels = 1;
    const refused_case cases[] = {
        {"uint32 has no float read", uint32, "Unable to create texture: pixel format uint32"},
        {"unknown pixel format", bad_format, "Unable to create texture: unknown pixel format 9"},
        {"unknown type", bad_type, "Unable to create texture: unknown texture type 7"},
        {"not four channels", one_channel, "Unable to create texture: textures have 4 channels, not 1"},
        {"empty", desc_2d(0, 0), "Unable to create texture: -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TextureHolder::Make(queue(), c.desc);
            ADD_FAILURE() << "expected texture::memory_exception";
        } catch (const texture::memory_exception& error) {
            // rfind at position 0 finds the text only when the message starts with it, so the
            // details after the prefix may vary.
            EXPECT_EQ(std::string(error.what()).rfind(c.message_start, 0), 0u) << error.what();
        }
    }
    // A null queue is refused with the same exception type.
    EXPECT_THROW(TextureHolder::Make(nullptr, desc_2d(2, 2)), texture::memory_exception);
}

TEST_F(TextureHolderTest, DeviceContentsAreCopiedFromBuffersAnd2DImagesOnly) {
    const auto pixels = position_pixels(3, 2);
    const auto buffer = MemoryHolder::Make(queue(), pixels.data(), pixels.size() * sizeof(float), 1);
    const auto from_buffer = TextureHolder::Make(queue(), desc_2d(3, 2),
                                                 static_cast<const float*>(buffer->get_memory()), true);
    EXPECT_EQ(download(from_buffer), pixels);

    const auto image = test::device_image(queue(), 3, 2, 1, pixels);
    const auto from_image = TextureHolder::Make(queue(), desc_2d(3, 2), reinterpret_cast<const float*>(image.get()), true);
    EXPECT_EQ(download(from_image), pixels);

    const auto image3d = test::device_image(queue(), 2, 2, 2);
    try {
        // A 3D image is refused as a source, and the message names its object type.
        TextureHolder::Make(queue(), desc_2d(2, 2), reinterpret_cast<const float*>(image3d.get()), true);
        FAIL() << "expected texture::memory_exception";
    } catch (const texture::memory_exception& error) {
        EXPECT_STREQ(error.what(), "Unable to copy image from object buffer type 4338");
    }

    const auto short_buffer = MemoryHolder::Make(queue(), pixels.data(), pixels.size() * sizeof(float) - 4, 1);
    // A buffer four bytes short of 3 × 2 texels × 16 bytes is refused rather than read past.
    EXPECT_THROW(TextureHolder::Make(queue(), desc_2d(3, 2), static_cast<const float*>(short_buffer->get_memory()), true),
                 texture::memory_exception);
}

TEST_F(TextureHolderTest, CropSizesAndOrigin) {
    const auto big = TextureHolder::Make(queue(), desc_2d(1000, 500));
    // Fractions are cut from the left, right, top and bottom: 1000 × (1 − 0.1 − 0.2) = 700 wide
    // and 500 × (1 − 0 − 0.5) = 250 high.
    const auto cropped = TextureHolder::Crop(big, 0.1f, 0.2f, 0.0f, 0.5f);
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->get_width(), 700u);
    EXPECT_EQ(cropped->get_height(), 250u);
    // Cutting half from each side leaves zero width, which yields null rather than an exception.
    EXPECT_EQ(TextureHolder::Crop(big, 0.5f, 0.5f, 0.0f, 0.0f), nullptr);

    const auto pixels = position_pixels(10, 4);
    const auto source = upload(queue(), 10, 4, pixels);
    // On a 10 × 4 source, cutting 0.2 left and 0.3 right keeps 5 columns starting at x = 2.
    // Cutting a quarter top and bottom keeps 2 rows starting at y = 1.
    const auto part = TextureHolder::Crop(source, 0.2f, 0.3f, 0.25f, 0.25f);
    ASSERT_TRUE(part);
    ASSERT_EQ(part->get_width(), 5u);
    ASSERT_EQ(part->get_height(), 2u);
    const auto read = download(part);
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 0; x < 5; ++x) EXPECT_EQ(texel(read, 5, x, y), texel(pixels, 10, x + 2, y + 1));

    // An optional last argument sets the pixel format of the cropped texture.
    const auto half = TextureHolder::Crop(source, 0.0f, 0.5f, 0.0f, 0.0f, PF::float16);
    EXPECT_EQ(half->get_pixel_format(), PF::float16);
}

TEST_F(TextureHolderTest, CropRefusesFractionsThatWouldWrap) {
    const auto source = TextureHolder::Make(queue(), desc_2d(10, 10));
    struct crop_case {
        const char* name;
        float left, right, top, bottom;
    };
    // Each case gives a negative size or a non-finite fraction: 0.6 + 0.6 of the width, 0.9 + 0.2
    // of the height, a negative value, NaN and 1e30.
    const crop_case cases[] = {
        {"more than the width", 0.6f, 0.6f, 0.0f, 0.0f},
        {"more than the height", 0.0f, 0.0f, 0.9f, 0.2f},
        {"negative", -0.1f, 0.0f, 0.0f, 0.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f},
        {"huge", 1e30f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(TextureHolder::Crop(source, c.left, c.right, c.top, c.bottom), texture::memory_exception);
    }
}

TEST_F(TextureHolderTest, FlipAndRotate) {
    const auto pixels = position_pixels(4, 2);
    const auto source = upload(queue(), 4, 2, pixels);
    struct layout_case {
        const char* name;
        std::function<std::shared_ptr<TextureHolder>()> make;
        std::size_t width, height;
        /// The source texel that lands at destination (x, y).
        std::function<std::pair<std::size_t, std::size_t>(std::size_t, std::size_t)> from;
    };
    // Each case gives the expected size and, for each destination texel, the source texel it must
    // hold. Quarter turns swap 4 × 2 to 2 × 4, and an unknown rotate mode must give a plain copy.
    const layout_case cases[] = {
        {"flip columns", [&] { return TextureHolder::Flip(source, flip_columns); }, 4, 2,
         [](std::size_t x, std::size_t y) { return std::pair{3 - x, y}; }},
        {"flip rows", [&] { return TextureHolder::Flip(source, flip_rows); }, 4, 2,
         [](std::size_t x, std::size_t y) { return std::pair{x, 1 - y}; }},
        {"flip both", [&] { return TextureHolder::Flip(source, flip_both); }, 4, 2,
         [](std::size_t x, std::size_t y) { return std::pair{3 - x, 1 - y}; }},
        {"rotate none", [&] { return TextureHolder::Rotate90(source, rotate_none); }, 4, 2,
         [](std::size_t x, std::size_t y) { return std::pair{x, y}; }},
        {"rotate counter-clockwise", [&] { return TextureHolder::Rotate90(source, rotate_counter_clockwise); }, 2, 4,
         [](std::size_t x, std::size_t y) { return std::pair{3 - y, x}; }},
        {"rotate clockwise", [&] { return TextureHolder::Rotate90(source, rotate_clockwise); }, 2, 4,
         [](std::size_t x, std::size_t y) { return std::pair{y, 1 - x}; }},
        {"rotate by an unknown mode copies", [&] { return TextureHolder::Rotate90(source, static_cast<Rotate90Mode>(3)); },
         4, 2, [](std::size_t x, std::size_t y) { return std::pair{x, y}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = c.make();
        ASSERT_EQ(result->get_width(), c.width);
        ASSERT_EQ(result->get_height(), c.height);
        const auto read = download(result);
        for (std::size_t y = 0; y < c.height; ++y)
            for (std::size_t x = 0; x < c.width; ++x) {
                const auto [sx, sy] = c.from(x, y);
                EXPECT_EQ(texel(read, c.width, x, y), texel(pixels, 4, sx, sy)) << x << "," << y;
            }
    }
    // The spelled-out corners: mode 1 takes (3, 0) to (0, 0), mode 2 takes (0, 1) there.
    EXPECT_EQ(texel(download(TextureHolder::Rotate90(source, rotate_counter_clockwise)), 2, 0, 0), texel(pixels, 4, 3, 0));
    EXPECT_EQ(texel(download(TextureHolder::Rotate90(source, rotate_clockwise)), 2, 0, 0), texel(pixels, 4, 0, 1));
}

TEST_F(TextureHolderTest, CopyToBufferChecksItsTarget) {
    const auto pixels = position_pixels(3, 2);
    const auto texture = upload(queue(), 3, 2, pixels);
    // With no target buffer the copy fails with code 603.
    EXPECT_EQ(texture->copy_to_buffer(nullptr).value(), 603);
    // A buffer made with no host data and exactly 3 × 2 × 4 floats = 96 bytes long receives the
    // texture's bytes unchanged.
    const auto buffer = MemoryHolder::Make(queue(), nullptr, pixels.size() * sizeof(float), 1);
    EXPECT_FALSE(texture->copy_to_buffer(buffer->get_memory()));
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(buffer->get_contents_vector(bytes));
    ASSERT_EQ(bytes.size(), pixels.size() * sizeof(float));
    EXPECT_EQ(std::memcmp(bytes.data(), pixels.data(), bytes.size()), 0);

    const auto small = MemoryHolder::Make(queue(), nullptr, 16, 1);
    // A 16-byte buffer cannot hold the 96 bytes, and the copy fails with code 400.
    EXPECT_EQ(texture->copy_to_buffer(small->get_memory()).value(), 400);
}

TEST_F(TextureHolderTest, MakeTextureChoosesTheType) {
    const Command command(queue(), false);
    // With depth 1, a height of 1 gives a 1D texture and a larger height gives a 2D one; a depth
    // above 1 gives a 3D texture.
    EXPECT_EQ(command.make_texture(8, 1, 1)->get_type(), TextureDesc::Type::texture_1d);
    EXPECT_EQ(command.make_texture(8, 2, 1)->get_type(), TextureDesc::Type::texture_2d);
    const auto volume = command.make_texture(4, 4, 2);
    EXPECT_EQ(volume->get_type(), TextureDesc::Type::texture_3d);
    // Four float32 channels take 16 bytes per texel, so 4 × 4 × 2 texels take 512 bytes.
    EXPECT_EQ(volume->get_length(), 4u * 4u * 2u * 16u);
    const auto limits = command.get_max_texture_size(2);
    EXPECT_GT(limits.depth, 1u);
    EXPECT_GE(command.get_max_texture_size(1).width, 4096u);
}

class MemoryHolderTest : public GpuTest {};

TEST_F(MemoryHolderTest, MakeReadAndWrap) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto buffer = MemoryHolder::Make(queue(), bytes.data(), bytes.size(), 1);
    EXPECT_EQ(buffer->get_length(), 8u);
    ASSERT_NE(buffer->get_pointer(), nullptr);
    // get_pointer points at storage holding the memory handle, the same handle get_memory returns.
    EXPECT_EQ(*static_cast<void* const*>(buffer->get_pointer()), buffer->get_memory());
    std::vector<std::uint8_t> read;
    EXPECT_FALSE(buffer->get_contents_vector(read));
    EXPECT_EQ(read, bytes);
    std::uint8_t short_buffer[7];
    // A 7-byte destination is too short for the 8 stored bytes and is refused with this message.
    EXPECT_EQ(buffer->get_contents(short_buffer, sizeof(short_buffer)).text,
              "Buffer length not enough to copy memory object");

    // Wrapping an existing memory object takes its length from the object, 8 here, and reads back
    // the same bytes.
    const auto wrapped = MemoryHolder::Make(queue(), buffer->get_memory());
    EXPECT_EQ(wrapped->get_length(), 8u);
    EXPECT_EQ(wrapped->get_memory(), buffer->get_memory());
    EXPECT_FALSE(wrapped->get_contents_vector(read));
    EXPECT_EQ(read, bytes);

    // With no host data, the given length alone sets the buffer's size.
    EXPECT_EQ(MemoryHolder::Make(queue(), nullptr, 64, 8)->get_length(), 64u);
}

TEST_F(MemoryHolderTest, Refusals) {
    struct refusal_case {
        const char* name;
        std::function<void()> make;
        const char* message;
    };
    const auto image = test::device_image(queue(), 2, 2, 1);
    // Each refusal throws std::runtime_error with an exact message: a zero length, wrapping a 2D
    // image instead of a buffer, and wrapping null.
    const refusal_case cases[] = {
        {"length 0", [&] { MemoryHolder::Make(queue(), nullptr, 0, 1); },
         "Device memory could not be allocated with size: 0"},
        {"wrap a 2D image", [&] { MemoryHolder::Make(queue(), image.get()); },
         "Device memory is not a memory object"},
        {"wrap nothing", [&] { MemoryHolder::Make(queue(), nullptr); },
         "Device memory could not bind with device handler object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.make();
            ADD_FAILURE() << "expected std::runtime_error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
} // namespace korvell
