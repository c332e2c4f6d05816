// Rgba2Texture and RgbaFromTexture.
#include "gpu/MemoryHolder.h"
#include "gpu/Rgba2Texture.h"
#include "gpu/RgbaFromTexture.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvell {
namespace {

using PF = TextureDesc::PixelFormat;
using test::download;
using test::GpuTest;
using test::position_pixels;
using test::upload;

// The kernel names every Rgba2Texture and RgbaFromTexture call in these tests is given: one fills
// a texture from an RGBA float frame, the other writes a texture back out to one.
constexpr const char* to_texture = "kernel_buffer_to_texture";
constexpr const char* from_texture = "kernel_texture_to_buffer";

// A GPU fixture with helpers that put a float frame into device memory and read one back, so the
// device-frame paths can be checked like the host ones.
class RgbaTransferTest : public GpuTest {
protected:
    // Reads a whole device buffer into host bytes and reinterprets them as floats, dropping any
    // trailing bytes that do not make a whole float. The EXPECT_FALSE holds because
    // get_contents_vector returns false when it succeeds.
    std::vector<float> read_buffer(const std::shared_ptr<MemoryHolder>& buffer) {
        std::vector<std::uint8_t> bytes;
        EXPECT_FALSE(buffer->get_contents_vector(bytes));
        std::vector<float> floats(bytes.size() / sizeof(float));
        std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
        return floats;
    }
    // A device buffer holding a copy of `pixels`, sized in bytes (four per float); a frame of w x
    // h RGBA pixels needs w * h * 16.
    std::shared_ptr<MemoryHolder> device_frame(const std::vector<float>& pixels) {
        return MemoryHolder::Make(queue(), pixels.data(), pixels.size() * sizeof(float), 1);
    }
    // The buffer's device memory handle, cast to the float pointer through which Rgba2Texture and
    // RgbaFromTexture accept device frames when their device flag is true.
    static const float* as_frame(const std::shared_ptr<MemoryHolder>& buffer) {
        return static_cast<const float*>(buffer->get_memory());
    }
};

// A host frame goes into a texture and back unchanged in both pixel formats. The texture's byte
// length is four channels times 4 bytes per float32 sample, or 2 per half: 7 * 5 * 16 = 560 or 7 *
// 5 * 8 = 280.
TEST_F(RgbaTransferTest, HostFramesRoundTripInEveryFormat) {
    // The position pixels are exact in half floats too.
    const auto pixels = position_pixels(7, 5);
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half ? "float16" : "float32");
        Rgba2Texture in(queue(), pixels.data(), 7, 5, false, half, to_texture, false, "");
        const auto texture = in.get_texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->get_pixel_format(), half ? PF::float16 : PF::float32);
        EXPECT_EQ(texture->get_length(), 7u * 5u * (half ? 8u : 16u));
        std::vector<float> out(pixels.size(), -1.0f);
        RgbaFromTexture(queue(), out.data(), texture, false, half, from_texture, false, "");
        EXPECT_EQ(out, pixels);
    }
}

// The half flag passed to RgbaFromTexture is false here, yet the floats still match, because the
// texture's own float16 format picks the converting kernel.
TEST_F(RgbaTransferTest, HalfTextureNeverLandsRawInAFloatFrame) {
    const auto pixels = position_pixels(4, 3);
    Rgba2Texture in(queue(), pixels.data(), 4, 3, false, true, to_texture, false, "");
    std::vector<float> out(pixels.size(), -1.0f);
    // The caller forgot to say half: the texture's own format still selects the kernel.
    RgbaFromTexture(queue(), out.data(), in.get_texture(), false, false, from_texture, false, "");
    EXPECT_EQ(out, pixels);
}

// In a 3 x 2 frame, pixel (x, y) starts at float (y * 3 + x) * 4, so (2, 1) starts at (1 * 3 + 2)
// * 4 = 20. The crop leaves one column, and its download must be floats 20 to 23.
TEST_F(RgbaTransferTest, BufferLayoutIsRowAfterRow) {
    const auto pixels = position_pixels(3, 2);
    Rgba2Texture in(queue(), pixels.data(), 3, 2, false, false, to_texture, false, "");
    // Pixel (2, 1) starts at float 20.
    const auto corner = TextureHolder::Crop(in.get_texture(), 2.0f / 3.0f, 0.0f, 0.5f, 0.0f);
    ASSERT_EQ(corner->get_width(), 1u);
    EXPECT_EQ(download(corner), std::vector<float>(pixels.begin() + 20, pixels.begin() + 24));
}

// A device frame reaches the texture by a device copy when it is float32, and through the kernel
// when it is float16. Either way it is written back into a device buffer and must come back
// unchanged.
TEST_F(RgbaTransferTest, DeviceFramesTakeTheCopyOrTheKernelPath) {
    const auto pixels = position_pixels(6, 4);
    const auto frame = device_frame(pixels);
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half ? "float16 through the kernel" : "float32 device copy");
        Rgba2Texture in(queue(), as_frame(frame), 6, 4, true, half, to_texture, false, "");
        EXPECT_EQ(in.get_texture()->get_pixel_format(), half ? PF::float16 : PF::float32);
        const auto out = MemoryHolder::Make(queue(), nullptr, pixels.size() * sizeof(float), 1);
        RgbaFromTexture(queue(), static_cast<float*>(out->get_memory()), in.get_texture(), true, half, from_texture,
                        false, "");
        EXPECT_EQ(read_buffer(out), pixels);
    }
}

// Given a device image rather than a buffer, the float32 path still copies it. The half path
// rejects it with this exact message.
TEST_F(RgbaTransferTest, DeviceImageIsCopiedOnlyOnTheFloatPath) {
    const auto pixels = position_pixels(3, 3);
    const auto image = test::device_image(queue(), 3, 3, 1, pixels);
    const auto* as_image = reinterpret_cast<const float*>(image.get());
    Rgba2Texture copy(queue(), as_image, 3, 3, true, false, to_texture, false, "");
    EXPECT_EQ(download(copy.get_texture()), pixels);
    try {
        Rgba2Texture(queue(), as_image, 3, 3, true, true, to_texture, false, "");
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Device memory is not a memory object");
    }
}

// The buffer is one float32 pixel (16 bytes) short of a 4 x 4 frame. Filling a texture from it
// throws texture::memory_exception on the float path and std::runtime_error on the half path.
// Writing a texture out into it throws in both formats.
TEST_F(RgbaTransferTest, ShortDeviceBuffersAreErrors) {
    const auto pixels = position_pixels(4, 4);
    const auto short_frame = MemoryHolder::Make(queue(), pixels.data(), pixels.size() * sizeof(float) - 16, 1);
    EXPECT_THROW(Rgba2Texture(queue(), as_frame(short_frame), 4, 4, true, false, to_texture, false, ""),
                 texture::memory_exception);
    EXPECT_THROW(Rgba2Texture(queue(), as_frame(short_frame), 4, 4, true, true, to_texture, false, ""),
                 std::runtime_error);

    const auto texture = upload(queue(), 4, 4, pixels);
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half);
        EXPECT_THROW(RgbaFromTexture(queue(), static_cast<float*>(short_frame->get_memory()), texture, true, half,
                                     from_texture, false, ""),
                     std::runtime_error);
    }
}

// position_pixels(2, 4) gives the 32 floats that fill the 2 x 2 x 2 volume. Only the first 16 form
// the 2 x 2 frame. The call must throw and leave floats 16 to 31 at their guard value.
TEST_F(RgbaTransferTest, VolumeTextureIsNotWrittenPastAHostFrame) {
    // A frame of 2 x 2 pixels followed by a guard: a 2 x 2 x 2 texture holds twice the frame.
    TextureDesc desc = test::desc_2d(2, 2);
    desc.depth = 2;
    desc.type = TextureDesc::Type::texture_3d;
    const auto volume_pixels = position_pixels(2, 4);
    const auto volume = TextureHolder::Make(queue(), desc, volume_pixels.data(), false);
    std::vector<float> frame(volume_pixels.size(), -7.0f);
    EXPECT_THROW(RgbaFromTexture(queue(), frame.data(), volume, false, false, from_texture, false, ""),
                 std::runtime_error);
    for (std::size_t i = 2 * 2 * 4; i < frame.size(); ++i) ASSERT_EQ(frame[i], -7.0f) << "guard float " << i;
}

// set with a null frame keeps the current texture, even though it gives a new size of 9 x 9. set
// with real pixels of another size replaces the texture.
TEST_F(RgbaTransferTest, SetWithoutBufferKeepsTheTexture) {
    const auto pixels = position_pixels(2, 2);
    Rgba2Texture in(queue(), pixels.data(), 2, 2, false, false, to_texture, false, "");
    const auto first = in.get_texture();
    in.set(nullptr, 9, 9, true);
    EXPECT_EQ(in.get_texture(), first);
    const auto other = position_pixels(3, 1);
    in.set(other.data(), 3, 1, false);
    EXPECT_NE(in.get_texture(), first);
    EXPECT_EQ(download(in.get_texture()), other);
}

// A null texture cannot be written out and throws. A null frame of 0 x 0 leaves Rgba2Texture
// without a texture.
TEST_F(RgbaTransferTest, NoTextureMakesNoFrame) {
    float pixel[4] = {};
    EXPECT_THROW(RgbaFromTexture(queue(), pixel, nullptr, false, false, from_texture, false, ""), std::runtime_error);
    Rgba2Texture empty(queue(), nullptr, 0, 0, false, false, to_texture, false, "");
    EXPECT_EQ(empty.get_texture(), nullptr);
}

} // namespace
} // namespace korvell
