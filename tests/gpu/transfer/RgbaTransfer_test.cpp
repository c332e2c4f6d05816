// Rgba2Texture and RgbaFromTexture.
#include "gpu/textures/MemoryHolder.h"
#include "gpu/transfer/Rgba2Texture.h"
#include "gpu/transfer/RgbaFromTexture.h"
#include "gpu/transfer/StagingBuffers.h"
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

// Kernel names handed to every Rgba2Texture and RgbaFromTexture call, one for the upload direction
// and one for the readback direction.
constexpr const char* to_texture = "kernel_buffer_to_texture";
constexpr const char* from_texture = "kernel_texture_to_buffer";

// Fixture that adds helpers for moving float frames between host vectors and device memory holders
// on the GpuTest queue.
class RgbaTransferTest : public GpuTest {
protected:
    // Reads a holder's bytes back to the host; the test expects get_contents_vector to return
    // false, and any tail shorter than one float is dropped by the integer division.
    std::vector<float> read_buffer(const std::shared_ptr<MemoryHolder>& buffer) {
        std::vector<std::uint8_t> bytes;
        EXPECT_FALSE(buffer->get_contents_vector(bytes));
        std::vector<float> floats(bytes.size() / sizeof(float));
        std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
        return floats;
    }
    // Wraps host pixels in a new device memory holder whose byte size is the float count times
    // four.
    std::shared_ptr<MemoryHolder> device_frame(const std::vector<float>& pixels) {
        return MemoryHolder::Make(queue(), pixels.data(), pixels.size() * sizeof(float), 1);
    }
    // Hands the holder's raw memory handle over as a float pointer, so it can be passed where a
    // frame pointer is expected together with the on-device flag.
    static const float* as_frame(const std::shared_ptr<MemoryHolder>& buffer) {
        return static_cast<const float*>(buffer->get_memory());
    }
};

// Each position pixel has four floats, so a float16 texel takes 8 bytes and a float32 texel 16;
// the 7 x 5 frame must therefore be 280 or 560 bytes long.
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
        // Prefilled with -1 so any float the readback fails to write breaks the comparison.
        std::vector<float> out(pixels.size(), -1.0f);
        RgbaFromTexture(queue(), out.data(), texture, false, half, from_texture, false, "");
        EXPECT_EQ(out, pixels);
    }
}

// A float16 texture is read back with the half flag false, and the output must still equal the
// input floats rather than packed half values.
TEST_F(RgbaTransferTest, HalfTextureNeverLandsRawInAFloatFrame) {
    const auto pixels = position_pixels(4, 3);
    Rgba2Texture in(queue(), pixels.data(), 4, 3, false, true, to_texture, false, "");
    std::vector<float> out(pixels.size(), -1.0f);
    // The caller forgot to say half: the texture's own format still selects the kernel.
    RgbaFromTexture(queue(), out.data(), in.get_texture(), false, false, from_texture, false, "");
    EXPECT_EQ(out, pixels);
}

// Row-major layout puts pixel (x, y) at float (y * width + x) * 4, so (2, 1) in a 3-wide frame
// gives (1 * 3 + 2) * 4 = 20.
TEST_F(RgbaTransferTest, BufferLayoutIsRowAfterRow) {
    const auto pixels = position_pixels(3, 2);
    Rgba2Texture in(queue(), pixels.data(), 3, 2, false, false, to_texture, false, "");
    // Pixel (2, 1) starts at float 20.
    const auto corner = TextureHolder::Crop(in.get_texture(), 2.0f / 3.0f, 0.0f, 0.5f, 0.0f);
    ASSERT_EQ(corner->get_width(), 1u);
    EXPECT_EQ(download(corner), std::vector<float>(pixels.begin() + 20, pixels.begin() + 24));
}

// One device frame feeds both cases, the float32 case and the float16 case, and each readback goes
// into a fresh device holder created without initial data.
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

// The handle of a device image, not of a memory buffer, is passed as a device frame; the float32
// upload accepts it, while the float16 upload must reject it with this exact message.
TEST_F(RgbaTransferTest, DeviceImageIsCopiedOnlyOnTheFloatPath) {
    const auto pixels = position_pixels(3, 3);
    const auto image = test::device_image(queue(), 3, 3, 1, pixels);
    const auto* as_image = reinterpret_cast<const float*>(image.get());
    Rgba2Texture copy(queue(), as_image, 3, 3, true, false, to_texture, false, "");
    EXPECT_EQ(download(copy.get_texture()), pixels);
    // try/catch rather than EXPECT_THROW so the text of the error can be checked as well as its
    // type.
    try {
        Rgba2Texture(queue(), as_image, 3, 3, true, true, to_texture, false, "");
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Device memory is not a memory object");
    }
}

// The holder is 16 bytes, exactly one RGBA float pixel, short of the 4 x 4 frame.
TEST_F(RgbaTransferTest, ShortDeviceBuffersAreErrors) {
    const auto pixels = position_pixels(4, 4);
    const auto short_frame = MemoryHolder::Make(queue(), pixels.data(), pixels.size() * sizeof(float) - 16, 1);
    // The two upload paths fail with different exception types: a memory exception for float32, a
    // runtime error for float16.
    EXPECT_THROW(Rgba2Texture(queue(), as_frame(short_frame), 4, 4, true, false, to_texture, false, ""),
                 texture::memory_exception);
    EXPECT_THROW(Rgba2Texture(queue(), as_frame(short_frame), 4, 4, true, true, to_texture, false, ""),
                 std::runtime_error);

    // Readback into the same short buffer must fail for both formats.
    const auto texture = upload(queue(), 4, 4, pixels);
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half);
        EXPECT_THROW(RgbaFromTexture(queue(), static_cast<float*>(short_frame->get_memory()), texture, true, half,
                                     from_texture, false, ""),
                     std::runtime_error);
    }
}

// position_pixels(2, 4) yields 32 floats, the same count as a 2 x 2 x 2 volume, so the volume has
// data for both of its slices.
TEST_F(RgbaTransferTest, VolumeTextureIsNotWrittenPastAHostFrame) {
    // A frame of 2 x 2 pixels followed by a guard: a 2 x 2 x 2 texture holds twice the frame.
    TextureDesc desc = test::desc_2d(2, 2);
    desc.depth = 2;
    desc.type = TextureDesc::Type::texture_3d;
    const auto volume_pixels = position_pixels(2, 4);
    const auto volume = TextureHolder::Make(queue(), desc, volume_pixels.data(), false);
    // The frame vector is as large as the whole volume and filled with -7; only its first 2 * 2 *
    // 4 = 16 floats count as the frame, and the rest act as the guard.
    std::vector<float> frame(volume_pixels.size(), -7.0f);
    EXPECT_THROW(RgbaFromTexture(queue(), frame.data(), volume, false, false, from_texture, false, ""),
                 std::runtime_error);
    // Whatever the readback wrote before throwing, no float from index 16 onward may have changed.
    for (std::size_t i = 2 * 2 * 4; i < frame.size(); ++i) ASSERT_EQ(frame[i], -7.0f) << "guard float " << i;
}

TEST_F(RgbaTransferTest, SetWithoutBufferKeepsTheTexture) {
    const auto pixels = position_pixels(2, 2);
    Rgba2Texture in(queue(), pixels.data(), 2, 2, false, false, to_texture, false, "");
    const auto first = in.get_texture();
    // A null buffer leaves the texture in place even though new dimensions of 9 x 9 are given.
    in.set(nullptr, 9, 9, true);
    EXPECT_EQ(in.get_texture(), first);
    const auto other = position_pixels(3, 1);
    // A real buffer with new dimensions replaces the texture, and the new texture holds the new 3
    // x 1 pixels.
    in.set(other.data(), 3, 1, false);
    EXPECT_NE(in.get_texture(), first);
    EXPECT_EQ(download(in.get_texture()), other);
}

TEST_F(RgbaTransferTest, NoTextureMakesNoFrame) {
    float pixel[4] = {};
    // Reading back from a null texture throws, while uploading a null 0 x 0 frame yields no
    // texture and no error.
    EXPECT_THROW(RgbaFromTexture(queue(), pixel, nullptr, false, false, from_texture, false, ""), std::runtime_error);
    Rgba2Texture empty(queue(), nullptr, 0, 0, false, false, to_texture, false, "");
    EXPECT_EQ(empty.get_texture(), nullptr);
}


/// Pixels of a frame laid out in rows `pitch` bytes apart (negative: rows run downwards), every
/// byte outside the pixels set to a guard value; `first` is where row 0 starts.
struct LaidOut {
    // Backing storage of |pitch| * height bytes, with every byte outside the pixels set to the
    // guard.
    std::vector<unsigned char> bytes;
    std::ptrdiff_t pitch = 0;
    std::size_t first = 0;
    // Points FrameRows at row 0 and keeps the signed pitch, so a negative pitch steps to lower
    // addresses.
    FrameRows rows() {
        FrameRows r;
        r.data = bytes.data() + first;
        r.row_bytes = pitch;
        return r;
    }
};

constexpr unsigned char guard = 0x5A;

// For a negative pitch, row 0 sits in the last slot; with pitch -80 and height 4, first is 240,
// row 1 starts at 160 and row 3 at 0.
LaidOut lay_out(const std::vector<float>& pixels, std::size_t width, std::size_t height, std::ptrdiff_t pitch) {
    LaidOut out;
    out.pitch = pitch;
    const std::size_t magnitude = static_cast<std::size_t>(pitch < 0 ? -pitch : pitch);
    out.bytes.assign(magnitude * height, guard);
    out.first = pitch < 0 ? magnitude * (height - 1) : 0;
    // Empty pixels give a buffer of guard bytes only, used as a readback target.
    if (pixels.empty()) return out;
    // width * 16 is one row of RGBA floats; bytes from there up to |pitch| keep the guard.
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(out.bytes.data() + out.first + static_cast<std::ptrdiff_t>(y) * pitch, &pixels[y * width * 4],
                    width * 16);
    return out;
}

/// The pixels of rows laid out as `lay_out` does, and whether every other byte kept the guard.
std::vector<float> read_out(const LaidOut& laid, std::size_t width, std::size_t height, bool& guard_intact) {
    // Row addresses are computed exactly as in lay_out, so the same LaidOut can be checked after a
    // readback.
    std::vector<float> pixels(width * height * 4);
    guard_intact = true;
    const std::size_t magnitude = static_cast<std::size_t>(laid.pitch < 0 ? -laid.pitch : laid.pitch);
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* row = laid.bytes.data() + laid.first + static_cast<std::ptrdiff_t>(y) * laid.pitch;
        std::memcpy(&pixels[y * width * 4], row, width * 16);
        // Only the padding bytes after each row's pixels are checked; with a packed pitch this
        // loop runs zero times.
        for (std::size_t i = width * 16; i < magnitude; ++i)
            if (row[i] != guard) guard_intact = false;
    }
    return pixels;
}

struct pitch_case {
    const char* name;
    std::ptrdiff_t extra; ///< bytes after each row's pixels
    bool downwards;
};

// Two upward and two downward layouts, packed and padded, each run with both pixel formats.
constexpr pitch_case pitch_cases[] = {
    {"packed", 0, false}, {"padded", 36, false}, {"downwards", 0, true}, {"downwards padded", 20, true}};

TEST_F(RgbaTransferTest, HostRowsWithAnyPitchRoundTrip) {
    constexpr std::size_t width = 5, height = 4;
    const auto pixels = position_pixels(width, height);
    for (const auto& c : pitch_cases)
        for (const bool half : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (half ? ", float16" : ", float32"));
            // Width 5 gives 80 pixel bytes per row, so "padded" is 116 and "downwards padded" is
            // -100.
            const std::ptrdiff_t pitch = (static_cast<std::ptrdiff_t>(width * 16) + c.extra) * (c.downwards ? -1 : 1);
            LaidOut in = lay_out(pixels, width, height, pitch);
            Rgba2Texture upload_rows(queue(), in.rows(), width, height, half, to_texture, false, "");
            const auto texture = upload_rows.get_texture();
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture->get_pixel_format(), half ? PF::float16 : PF::float32);
            std::vector<float> packed(pixels.size(), -1.0f);
            RgbaFromTexture(queue(), packed.data(), texture, false, half, from_texture, false, "");
            EXPECT_EQ(packed, pixels) << "row 0 of the rows is row 0 of the texture";

            // Readback of the full texture into guard-filled rows of the same pitch must reproduce
            // the pixels and leave every padding byte untouched.
            LaidOut out = lay_out({}, width, height, pitch);
            RgbaFromTexture(queue(), out.rows(), texture, {0, 0, width, height}, half, from_texture, false, "");
            bool intact = false;
            EXPECT_EQ(read_out(out, width, height, intact), pixels);
            EXPECT_TRUE(intact) << "bytes between rows were written";
        }
}

TEST_F(RgbaTransferTest, RegionGoesIntoRowsAndNothingElse) {
    constexpr std::size_t width = 8, height = 6;
    const auto pixels = position_pixels(width, height);
    // The fields are used as x, y, width and height: columns 2 to 4 of rows 1 to 4.
    const RgbaFromTexture::Region region{2, 1, 3, 4};
    std::vector<float> expected;
    // Builds the expected output by copying three pixels from each of the four region rows, packed
    // in region order.
    for (std::size_t y = region.y; y < region.y + region.height; ++y)
        expected.insert(expected.end(), pixels.begin() + static_cast<std::ptrdiff_t>((y * width + region.x) * 4),
                        pixels.begin() + static_cast<std::ptrdiff_t>((y * width + region.x + region.width) * 4));
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half ? "float16" : "float32");
        Rgba2Texture in(queue(), pixels.data(), width, height, false, half, to_texture, false, "");
        // A pitch of 56 bytes holds three 16-byte pixels plus 8 bytes of padding per row.
        LaidOut out = lay_out({}, region.width, region.height, 3 * 16 + 8);
        RgbaFromTexture(queue(), out.rows(), in.get_texture(), region, half, from_texture, false, "");
        bool intact = false;
        EXPECT_EQ(read_out(out, region.width, region.height, intact), expected);
        EXPECT_TRUE(intact);
        // Each region must be rejected: 6 + 3 runs past width 8, 5 + 2 runs past height 6, and a
        // zero-width region is refused too.
        for (const RgbaFromTexture::Region outside : {RgbaFromTexture::Region{6, 0, 3, 1},
                                                      RgbaFromTexture::Region{0, 5, 1, 2},
                                                      RgbaFromTexture::Region{0, 0, 0, 1}})
            EXPECT_THROW(RgbaFromTexture(queue(), out.rows(), in.get_texture(), outside, half, from_texture, false, ""),
                         std::runtime_error);
    }
}

TEST_F(RgbaTransferTest, DeviceRowsWithPitchAndOffset) {
    // Pitch is 64 + 32 = 96 bytes, so the buffer is 48 + 96 * 3 = 336 bytes, and each row has 32
    // guard bytes after its pixels.
    constexpr std::size_t width = 4, height = 3, pitch = width * 16 + 32, offset = 48;
    const auto pixels = position_pixels(width, height);
    std::vector<unsigned char> bytes(offset + pitch * height, guard);
    for (std::size_t y = 0; y < height; ++y) std::memcpy(&bytes[offset + y * pitch], &pixels[y * width * 4], width * 16);
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half ? "float16" : "float32");
        const auto frame = MemoryHolder::Make(queue(), bytes.data(), bytes.size(), 1);
        FrameRows rows;
        rows.data = frame->get_memory();
        rows.on_device = true;
        rows.row_bytes = pitch;
        rows.offset = offset;
        Rgba2Texture in(queue(), rows, width, height, half, to_texture, false, "");
        std::vector<float> packed(pixels.size());
        RgbaFromTexture(queue(), packed.data(), in.get_texture(), false, half, from_texture, false, "");
        EXPECT_EQ(packed, pixels);

        // The target starts as all guard bytes, so after the readback it can equal the source
        // bytes only if pixels landed at the same offset and pitch and nothing else was written.
        const auto target = MemoryHolder::Make(queue(), std::vector<unsigned char>(bytes.size(), guard).data(),
                                               bytes.size(), 1);
        FrameRows out = rows;
        out.data = target->get_memory();
        RgbaFromTexture(queue(), out, in.get_texture(), {0, 0, width, height}, half, from_texture, false, "");
        std::vector<std::uint8_t> written;
        ASSERT_FALSE(target->get_contents_vector(written));
        EXPECT_EQ(written, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
}

TEST_F(RgbaTransferTest, RowsThatCannotHoldTheFrameAreErrors) {
    const auto pixels = position_pixels(4, 2);
    FrameRows short_rows;
    short_rows.data = pixels.data();
    // 60 bytes per row is four bytes short of one 4-pixel row, so the rows overlap and must be
    // refused.
    short_rows.row_bytes = 4 * 16 - 4;
    EXPECT_THROW(Rgba2Texture(queue(), short_rows, 4, 2, false, to_texture, false, ""), std::runtime_error);

    const auto frame = MemoryHolder::Make(queue(), pixels.data(), pixels.size() * sizeof(float), 1);
    FrameRows device;
    device.data = frame->get_memory();
    device.on_device = true;
    // Host rows may run downwards, but rows in device memory must not.
    device.row_bytes = -64;
    EXPECT_THROW(Rgba2Texture(queue(), device, 4, 2, false, to_texture, false, ""), std::runtime_error)
        << "rows of a buffer object cannot run downwards";
    // The buffer holds 128 bytes, and 16 + 2 * 64 = 144 bytes would be needed.
    device.row_bytes = 64;
    device.offset = 16;
    EXPECT_THROW(Rgba2Texture(queue(), device, 4, 2, false, to_texture, false, ""), std::runtime_error)
        << "the last row would end past the buffer";
}

TEST_F(RgbaTransferTest, StagingBuffersServeAgain) {
    const auto pixels = position_pixels(16, 8);
    { Rgba2Texture first(queue(), pixels.data(), 16, 8, false, true, to_texture, false, ""); }
    const auto before = staging_buffer_stats();
    { Rgba2Texture second(queue(), pixels.data(), 16, 8, false, true, to_texture, false, ""); }
    const auto after = staging_buffer_stats();
    // The second upload of the same size must reuse a staging buffer instead of allocating one:
    // allocations stay the same and reuses rise by one.
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.reuses, before.reuses + 1);
}

} // namespace
} // namespace korvell
