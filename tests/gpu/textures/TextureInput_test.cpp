/*
 * Exercises TextureInput, which turns encoded PNG or TIFF bytes, or raw float arrays, into
 * four-channel textures of the pixel format it is built with, on the queue the GpuTest fixture
 * provides. Each test builds a picture with OpenCV or with the test picture helpers and passes the
 * bytes to load, decode or load_raw. It then reads the texture back with contents and compares it
 * with values worked out from the source pixels. An Error converts to false on success, and its
 * value() code separates refusals (400), unsupported input (300) and short raw data (603). A
 * failed load must leave the texture the input already held, and header-level refusals are checked
 * both on TextureInput and on CLutSquareInput, which adds a square-LUT size rule.
 */
#include "gpu/textures/TextureInput.h"

#include "gpu/luts/CLutSquareInput.h"
#include "gpu/runtime/Command.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/impl/TextureInput.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/PictureSamples.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <string>

namespace korvell {
namespace {

using PF = TextureDesc::PixelFormat;
using test::GpuTest;
using test::picture_bytes;

// Encodes with OpenCV's imencode; the expectation is not fatal, so a failed encode records a
// failure and still returns, and the test that uses the bytes then fails at load.
std::vector<std::uint8_t> encode(const cv::Mat& picture, const char* extension = ".png") {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes)) << extension;
    return bytes;
}

/// A 3 x 2 8-bit BGR picture whose pixels are (b, g, r) = (x, 100 + y, 200 + x + y), plus 255.
cv::Mat bgr_picture() {
    // cv::Mat takes rows first, so this is 2 rows of 3 columns. Pixel (x = 2, y = 1) is (b, g, r)
    // = (2, 101, 203), and only (0, 0) gets red 255, the value the first test checks against 255 /
    // 256.
    cv::Mat picture(2, 3, CV_8UC3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.at<cv::Vec3b>(y, x) = cv::Vec3b(x, 100 + y, x + y == 0 ? 255 : 200 + x + y);
    return picture;
}

/// A grey plus alpha portable arbitrary map: the one encoding OpenCV decodes into two channels,
/// and not one that is decoded here (PNG grey plus alpha becomes four channels, TIFF one).
std::vector<std::uint8_t> two_channel_picture() {
    // A P7 header for 2 x 1 pixels of two samples each, so exactly four sample bytes must follow
    // it.
    const std::string header = "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    // Two pixels, each a grey sample followed by an opaque alpha sample.
    for (std::uint8_t v : {10, 255, 20, 255}) bytes.push_back(v);
    return bytes;
}

// Reads a texture back into a vector of T whose size comes from get_length() in bytes;
// get_contents returns an Error that is false on success, hence EXPECT_FALSE.
template <typename T>
std::vector<T> contents(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<T> values(texture->get_length() / sizeof(T));
    EXPECT_FALSE(texture->get_contents(values.data(), texture->get_length()));
    return values;
}

// Empty fixture; every test takes its queue from GpuTest.
class TextureInputTest : public GpuTest {};

// With a float32 target, 8-bit samples are divided by 256 rather than 255, so an added opaque
// alpha of 255 becomes 255 / 256 = 0.99609375 and never 1.0.
TEST_F(TextureInputTest, EightBitRgbBecomesRgbaOverTwoHundredFiftySix) {
    TextureInput input(queue(), PF::float32);
    // A new input holds no texture until a load succeeds.
    EXPECT_EQ(input.get_texture(), nullptr);
    const cv::Mat picture = bgr_picture();
    ASSERT_FALSE(input.load(encode(picture)));
    const auto& texture = input.get_texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_width(), 3u);
    EXPECT_EQ(texture->get_height(), 2u);
    // Two rows give a 2D texture; the grey test below shows that a single row gives 1D.
    EXPECT_EQ(texture->get_type(), TextureDesc::Type::texture_2d);
    EXPECT_EQ(texture->get_pixel_format(), PF::float32);
    const auto texels = contents<float>(texture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const cv::Vec3b bgr = picture.at<cv::Vec3b>(y, x);
            // Texels are RGBA floats in row order: pixel (x, y) starts at (y * 3 + x) * 4, so (2,
            // 1) starts at float 20.
            const float* t = &texels[static_cast<std::size_t>((y * 3 + x) * 4)];
            // Red comes from OpenCV's third channel, since OpenCV stores blue first.
            EXPECT_EQ(t[0], bgr[2] / 256.0f);
            EXPECT_EQ(t[1], bgr[1] / 256.0f);
            EXPECT_EQ(t[2], bgr[0] / 256.0f);
            EXPECT_EQ(t[3], 0.99609375f);
        }
    // The first texel is pixel (0, 0), whose red is 255, so it also reads 0.99609375.
    EXPECT_EQ(texels[0], 0.99609375f) << "red 255";
}

// A one-channel picture is widened by copying the grey value into red, green and blue, with alpha
// set as if opaque.
TEST_F(TextureInputTest, GreyPictureFillsRedGreenAndBlue) {
    cv::Mat grey(1, 4, CV_8UC1);
    // Samples 0, 64, 128 and 192 divide by 256 to 0, 0.25, 0.5 and 0.75, all exact in float, so
    // EXPECT_EQ can compare them.
    for (int x = 0; x < 4; ++x) grey.at<std::uint8_t>(0, x) = static_cast<std::uint8_t>(x * 64);
    TextureInput input(queue(), PF::float32);
    ASSERT_FALSE(input.load(encode(grey)));
    EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::Type::texture_1d) << "one pixel tall";
    const auto texels = contents<float>(input.get_texture());
    for (std::size_t x = 0; x < 4; ++x) {
        const float v = static_cast<float>(x * 64) / 256.0f;
        EXPECT_EQ(texels[x * 4 + 0], v);
        EXPECT_EQ(texels[x * 4 + 1], v);
        EXPECT_EQ(texels[x * 4 + 2], v);
        EXPECT_EQ(texels[x * 4 + 3], 255.0f / 256.0f);
    }
}

// Each case pairs a source depth with a target format; the expected values are the RGBA of the
// first texel after scaling.
TEST_F(TextureInputTest, ScaleFollowsPictureDepthAndTargetFormat) {
    cv::Mat rgba16(2, 2, CV_16UC4);
    // Distinct channel values make a swap of red and blue show up; red here is 65535.
    rgba16.setTo(cv::Scalar(1000, 30000, 65535, 512)); // B, G, R, A
    cv::Mat rgb8(2, 2, CV_8UC3, cv::Scalar(1, 128, 255));
    struct scale_case {
        const char* name;
        cv::Mat picture;
        PF format;
        std::array<double, 4> rgba;
    };
    // Rounding shows in 1000 / 256 = 3.9, expected as 4, and 30000 / 256 = 117.2, expected as 117.
    // Red 65535 / 256 = 255.996 is expected as 255, the top of the 8-bit range. The 8-bit source
    // has no alpha and gets 255, which becomes 255 * 256 = 65280 in uint16.
    const scale_case cases[] = {
        {"16-bit into uint16 keeps its values", rgba16, PF::uint16, {65535, 30000, 1000, 512}},
        {"16-bit into uint8 is divided by 256, rounded", rgba16, PF::uint8, {255, 117, 4, 2}},
        {"16-bit into float32 is divided by 65536", rgba16, PF::float32, {65535 / 65536.0, 30000 / 65536.0, 1000 / 65536.0, 512 / 65536.0}},
        {"8-bit into uint16 is multiplied by 256", rgb8, PF::uint16, {65280, 32768, 256, 65280}},
        {"8-bit into uint8 keeps its values", rgb8, PF::uint8, {255, 128, 1, 255}},
    };
    // A new input per case, so no texture carries over between formats.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextureInput input(queue(), c.format);
        ASSERT_FALSE(input.load(encode(c.picture)));
        ASSERT_EQ(input.get_texture()->get_pixel_format(), c.format);
        // The first texel is widened to double so that one tolerance check serves all three
        // formats.
        std::array<double, 4> first{};
        if (c.format == PF::uint16) {
            const auto v = contents<std::uint16_t>(input.get_texture());
            for (std::size_t k = 0; k < 4; ++k) first[k] = v[k];
        } else if (c.format == PF::uint8) {
            const auto v = contents<std::uint8_t>(input.get_texture());
            for (std::size_t k = 0; k < 4; ++k) first[k] = v[k];
        } else {
            const auto v = contents<float>(input.get_texture());
            for (std::size_t k = 0; k < 4; ++k) first[k] = v[k];
        }
        // A tolerance of 1e-7 is enough because every expected value is an integer or a quotient
        // by a power of two that float holds exactly.
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(first[k], c.rgba[k], 1e-7) << "channel " << k;
    }
}

// A float16 target uses the same division by 256 as float32 but stores half floats, so the
// comparisons allow 1e-3.
TEST_F(TextureInputTest, HalfFloatInputHoldsHalfFloats) {
    TextureInput input(queue(), PF::float16);
    ASSERT_FALSE(input.load(encode(bgr_picture())));
    ASSERT_EQ(input.get_texture()->get_pixel_format(), PF::float16);
    const auto halves = contents<cv::float16_t>(input.get_texture());
    // 3 x 2 pixels of four channels each: 24 halves.
    ASSERT_EQ(halves.size(), 3u * 2u * 4u);
    // Pixel (2, 1), whose (b, g, r) is (2, 101, 203), starts at half (1 * 3 + 2) * 4 = 20.
    const cv::Vec3b bgr = bgr_picture().at<cv::Vec3b>(1, 2);
    const cv::float16_t* t = &halves[(1 * 3 + 2) * 4];
    EXPECT_NEAR(static_cast<float>(t[0]), bgr[2] / 256.0f, 1e-3f);
    EXPECT_NEAR(static_cast<float>(t[1]), bgr[1] / 256.0f, 1e-3f);
    EXPECT_NEAR(static_cast<float>(t[2]), bgr[0] / 256.0f, 1e-3f);
    EXPECT_NEAR(static_cast<float>(t[3]), 255.0f / 256.0f, 1e-3f);
}

// decode returns the converted bytes and the picture's size without creating a texture.
TEST_F(TextureInputTest, DecodeReturnsTheConvertedPixels) {
    TextureInput input(queue(), PF::uint8);
    // The outputs start with junk (three 9s and sizes of 7), so the checks prove that decode
    // overwrites each of them.
    std::vector<std::uint8_t> pixels{9, 9, 9};
    std::size_t width = 7, height = 7, channels = 7;
    ASSERT_FALSE(input.decode(encode(bgr_picture()), pixels, width, height, channels));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(channels, 4u);
    ASSERT_EQ(pixels.size(), 3u * 2u * 4u);
    // A uint8 target keeps 8-bit samples unscaled, so (0, 0) reads red 255, green 100, blue 0 and
    // alpha 255.
    EXPECT_EQ(pixels[0], 255); // red of (0, 0)
    EXPECT_EQ(pixels[1], 100);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(input.get_texture(), nullptr) << "decode makes no texture";

    TextureInput floats(queue(), PF::float32);
    ASSERT_FALSE(floats.decode(encode(bgr_picture()), pixels, width, height, channels));
    // pixels is a byte vector, so a float32 decode of 24 samples fills 24 * 4 = 96 bytes.
    EXPECT_EQ(pixels.size(), 3u * 2u * 4u * sizeof(float)) << "the whole float picture";

    // Three bytes that form no picture fail, and the sizes are reset to zero rather than left at
    // the previous 3 x 2 x 4.
    EXPECT_TRUE(floats.decode({1, 2, 3}, pixels, width, height, channels));
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    EXPECT_EQ(channels, 0u);
}

// Each case is loaded into an input that already holds a good texture, and that same shared
// pointer must still be held afterwards.
TEST_F(TextureInputTest, BadPicturesFailAndKeepThePreviousTexture) {
    cv::Mat signed16(2, 2, CV_16SC1, cv::Scalar(-5));
    cv::Mat signed8(2, 2, CV_8SC1, cv::Scalar(-5));
    cv::Mat int32(2, 2, CV_32SC1, cv::Scalar(70000));
    // A single row of 20000 pixels, refused for its width.
    cv::Mat wide(1, 20000, CV_8UC1, cv::Scalar(3));
    struct bad_case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int code;
        const char* message;
    };
    // Code 400 covers bytes that are refused or cannot be decoded, and 300 marks a decoded depth
    // the conversion does not support. A null message means only the code and a non-empty message
    // are checked.
    const bad_case cases[] = {
        {"garbage", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, 400, nullptr},
        {"empty", {}, 400, nullptr},
        {"truncated png", [&] { auto b = encode(bgr_picture()); b.resize(b.size() / 2); return b; }(), 400, nullptr},
        {"two channels, as PAM", two_channel_picture(), 400, "TextureInput: the image bytes are not a PNG or TIFF picture"},
        {"16-bit signed", encode(signed16, ".tiff"), 300, "Korvell error: Image pixel depth is not supported"},
        {"8-bit signed: the colour conversion refuses it", encode(signed8, ".tiff"), 400, nullptr},
        {"32-bit signed: the colour conversion refuses it", encode(int32, ".tiff"), 400, nullptr},
        {"wider than the device's images", encode(wide), 400, nullptr},
    };
    TextureInput input(queue(), PF::float32);
    ASSERT_FALSE(input.load(encode(bgr_picture())));
    const auto previous = input.get_texture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // First through the vector overload.
        const Error error = input.load(c.bytes);
        EXPECT_EQ(error.value(), c.code) << error.message();
        // Every refusal carries text, even where the exact wording is not pinned.
        EXPECT_FALSE(error.message().empty());
        if (c.message) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(input.get_texture(), previous);
        // The pointer-and-length overload must give the same code and must also keep the previous
        // texture.
        EXPECT_EQ(input.load(c.bytes.data(), c.bytes.size()).value(), c.code) << "pointer form";
        EXPECT_EQ(input.get_texture(), previous);
    }
}

/// An 8 x 8 16-bit BGR picture, a square LUT of level 2, whose values tell position and channel.
cv::Mat lut16_picture() {
    // Values (y * 8 + x) * 1000 + c * 7 + 3 stay below 65536: the largest, at (7, 7) channel 2, is
    // 63 * 1000 + 14 + 3 = 63017. Each position and channel gets its own value, so a swap or a
    // shift shows in the comparison.
    cv::Mat picture(8, 8, CV_16UC3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                picture.at<cv::Vec3w>(y, x)[c] = static_cast<std::uint16_t>((y * 8 + x) * 1000 + c * 7 + 3);
    return picture;
}

// Pictures come from profile files anyone may write: only PNG and TIFF reach a decoder, and a
// size the input refuses is refused from the header. Each damaged row would fail differently,
// or take seconds and gigabytes, if it were decoded.
TEST_F(TextureInputTest, UntrustedPicturesAreRefusedFromTheirHeader) {
    using entries = std::vector<std::array<std::uint32_t, 4>>;
    // TIFF tag numbers for ImageWidth and ImageLength and the TIFF field types SHORT and LONG,
    // used to build bare directories with tiff_directory.
    constexpr std::uint32_t width_tag = 256, length_tag = 257, type_short = 3, type_long = 4;
    const char* const not_ours = "TextureInput: the image bytes are not a PNG or TIFF picture";
    const char* const undecodable = "TextureInput: the image bytes could not be decoded";
    const cv::Mat picture16 = lut16_picture();
    cv::Mat picture_float;
    // The float copy uses the same 1 / 65536 scale that a 16-bit load applies, so both valid cases
    // expect the same colour texels and differ only in alpha.
    picture16.convertTo(picture_float, CV_32FC3, 1.0 / 65536.0);
    struct untrusted_case {
        const char* name;
        picture_bytes bytes;
        bool square_lut;
        int code;
        const char* message; // the start of the message; nullptr for a texture
        cv::Mat source = {}; // a texture's picture, blue first
    };
    // The pixel limit 23587200 is 8400 x 2808, so 2809 rows are refused and 2808 pass. 377395200
    // bytes is that many pixels at 16 bytes, one float32 RGBA texel each. A 15625 square is
    // 244140625 pixels, and 16 bytes each gives the quoted 3906250000. Level 17's side 4913
    // squares to 24137569 pixels, over the limit, while level 16's 4096 squares to 16777216,
    // within it. Cases marked not yet decoded pass the header checks and end in the undecodable
    // message.
    const untrusted_case cases[] = {
        {"DICOM preamble", test::dicom_preamble(), false, 400, not_ours},
        {"truncated Radiance HDR", test::truncated_radiance(), false, 400, not_ours},
        {"PPM header of 82224 x 8222", test::huge_ppm_header(), false, 400, not_ours},
        {"JPEG", test::encoded(bgr_picture(), ".jpg"), false, 400, not_ours},
        {"OpenEXR signature", {0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0}, false, 400, not_ours},
        {"BigTIFF", {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, false, 400, not_ours},
        {"PNG whose IHDR claims 100000 x 100000", test::png_claiming(100000, 100000), false, 400,
         "Korvell error: Picture size 100000 x 100000 exceeds the limit of 16384 x 16384"},
        {"PNG one row beyond the limit", test::png_claiming(2, 16385), false, 400, "Korvell error: Picture size 2 x 16385"},
        // Both sides within the side limit, but 3.9 GB once converted (and 1.95 GB decoded).
        {"16-bit RGBA PNG of a 15625 x 15625 square LUT", test::png_claiming(15625, 15625, 16, 6), true, 400,
         "Korvell error: Picture size 15625 x 15625 (244140625 pixels, 3906250000 bytes once converted) exceeds the "
         "limit of 23587200 pixels and 377395200 bytes"},
        {"TIFF of a 15625 x 15625 square LUT",
         test::tiff_directory(true, entries{{width_tag, type_long, 1, 15625}, {length_tag, type_long, 1, 15625}}), true,
         400, "Korvell error: Picture size 15625 x 15625 ("},
        {"16-bit RGBA PNG of a level-17 square LUT", test::png_claiming(4913, 4913, 16, 6), true, 400,
         "Korvell error: Picture size 4913 x 4913 ("},
        {"PNG one row taller than the largest gate mask", test::png_claiming(8400, 2809, 8, 6), false, 400,
         "Korvell error: Picture size 8400 x 2809 ("},
        {"16-bit RGBA PNG of a level-16 square LUT: within the limits, not yet decoded",
         test::png_claiming(4096, 4096, 16, 6), true, 400, undecodable},
        {"PNG of the largest gate mask's size: within the limits, not yet decoded", test::png_claiming(8400, 2808, 8, 6),
         false, 400, undecodable},
        {"PNG of 6192 x 3078 under the square-LUT rule", test::png_claiming(6192, 3078), true, 300,
         "Korvell error: A square LUT must be a square of a cube size such as 512 x 512, not 6192 x 3078 x 1"},
        {"PNG of 64 x 64 under the square-LUT rule: a cube size, not yet decoded", test::png_claiming(64, 64), true,
         400, undecodable},
        {"PNG IHDR claiming 0 wide", test::png_claiming(0, 4), false, 400, undecodable},
        {"PNG IHDR beyond 31 bits", test::png_claiming(0x80000000u, 4), false, 400, undecodable},
        {"PNG cut inside its IHDR", [] { auto b = test::png_claiming(4, 4); b.resize(24); return b; }(), false, 400,
         undecodable},
        {"TIFF claiming 100000 x 2", test::tiff_directory(true, entries{{width_tag, type_long, 1, 100000}, {length_tag, type_long, 1, 2}}),
         false, 400, "Korvell error: Picture size 100000 x 2 exceeds"},
        {"big-endian TIFF claiming 3 x 20000 in SHORTs",
         test::tiff_directory(false, entries{{width_tag, type_short, 1, 3}, {length_tag, type_short, 1, 20000}}), false,
         400, "Korvell error: Picture size 3 x 20000 exceeds"},
        {"TIFF of 6192 x 3078 under the square-LUT rule",
         test::tiff_directory(true, entries{{width_tag, type_long, 1, 6192}, {length_tag, type_long, 1, 3078}}), true, 300,
         "Korvell error: A square LUT must be"},
        {"TIFF without ImageLength", test::tiff_directory(true, entries{{width_tag, type_long, 1, 4}}), false, 400, undecodable},
        {"TIFF with TileWidth and no TileLength",
         test::tiff_directory(true, entries{{width_tag, type_long, 1, 4}, {length_tag, type_long, 1, 4}, {322, type_long, 1, 16}}),
         false, 400, undecodable},
        {"TIFF with RowsPerStrip 0",
         test::tiff_directory(true, entries{{width_tag, type_long, 1, 4}, {length_tag, type_long, 1, 4}, {278, type_short, 1, 0}}),
         false, 400, undecodable},
        {"TIFF with Compression twice",
         test::tiff_directory(true, entries{{width_tag, type_long, 1, 4}, {length_tag, type_long, 1, 4}, {259, type_short, 1, 1}, {259, type_short, 1, 50000}}),
         false, 400, undecodable},
        {"TIFF with ImageWidth twice",
         test::tiff_directory(true, entries{{width_tag, type_long, 1, 4}, {width_tag, type_long, 1, 100000}, {length_tag, type_long, 1, 4}}),
         false, 400, undecodable},
        {"TIFF ImageWidth as two values",
         test::tiff_directory(true, entries{{width_tag, type_long, 2, 4}, {length_tag, type_long, 1, 4}}), false, 400, undecodable},
        {"TIFF directory beyond the end",
         test::tiff_directory(true, entries{{width_tag, type_long, 1, 4}, {length_tag, type_long, 1, 4}}, 4000), false, 400,
         undecodable},
        {"TIFF with more entries than bytes",
         [] { auto b = test::tiff_directory(true, entries{{width_tag, type_long, 1, 4}, {length_tag, type_long, 1, 4}}); b[8] = 200; return b; }(),
         false, 400, undecodable},
        {"valid 16-bit PNG LUT", test::encoded(picture16, ".png"), true, 0, nullptr, picture16},
        // Uncompressed: OpenCV writes float TIFF as lossy LogLuv by default.
        {"valid float TIFF LUT", test::encoded(picture_float, ".tiff", {cv::IMWRITE_TIFF_COMPRESSION, 1}), true, 0,
         nullptr, picture_float},
    };
    // Writes the input's texture to the caller's pointer so the loop can check it after the input
    // is gone.
    const auto load = [&](const untrusted_case& c, std::shared_ptr<TextureHolder>& texture) {
        // Square-LUT cases go through CLutSquareInput, which adds the rule that 6192 x 3078 breaks
        // with code 300; other cases use a float32 TextureInput. The input is made fresh here, so
        // a refused load must leave it with no texture at all.
        if (c.square_lut) {
            CLutSquareInput input(queue());
            const Error error = input.load(c.bytes);
            texture = input.get_texture();
            return error;
        }
        TextureInput input(queue(), PF::float32);
        const Error error = input.load(c.bytes);
        texture = input.get_texture();
        return error;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TextureHolder> texture;
        const Error error = load(c, texture);
        EXPECT_EQ(error.value(), c.code) << error.message();
        if (c.message) {
            // rfind(prefix, 0) == 0 holds only when the message starts with the expected text, so
            // long messages need only their leading words in the table.
            EXPECT_EQ(error.message().rfind(c.message, 0), 0u) << error.message();
            // A fresh input that refuses must hold no texture.
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        // Only the two valid cases reach here, and both must load an 8 x 8 texture.
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->get_width(), 8u);
        const auto texels = contents<float>(texture);
        ASSERT_EQ(texels.size(), 8u * 8u * 4u);
        // 16-bit values v become v / 65536 with alpha 65535 / 65536; floats stay, alpha 1.
        const bool sixteen = c.source.depth() == CV_16U;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const float* t = &texels[static_cast<std::size_t>((y * 8 + x) * 4)];
                for (int k = 0; k < 3; ++k) {
                    // Channel k of the texture comes from OpenCV channel 2 - k, since the source
                    // is blue first. For example, red at (0, 0) is 2 * 7 + 3 = 17, expected as 17
                    // / 65536 in the 16-bit case.
                    const float v = sixteen ? c.source.at<cv::Vec3w>(y, x)[2 - k] / 65536.0f
                                            : c.source.at<cv::Vec3f>(y, x)[2 - k];
                    EXPECT_EQ(t[k], v) << x << "," << y << " channel " << k;
                }
                EXPECT_EQ(t[3], sixteen ? 65535.0f / 65536.0f : 1.0f);
            }
    }

    // Refused pictures hold nothing: a host retries a failed profile on every render.
    const std::size_t descriptors = test::open_descriptors();
    // Every case runs 100 more times, each with a fresh input and texture. A descriptor kept open
    // by any path, failing or not, would raise the count compared below.
    for (int attempt = 0; attempt < 100; ++attempt)
        for (const auto& c : cases) {
            std::shared_ptr<TextureHolder> texture;
            ASSERT_EQ(load(c, texture).value(), c.code) << c.name;
        }
    EXPECT_EQ(test::open_descriptors(), descriptors);
}

/// The RGBA picture a decode of `picture` into its own depth gives (grey fills red, green and
/// blue; a missing alpha is opaque).
cv::Mat rgba_of(const cv::Mat& picture) {
    // Alpha added to pictures without one takes the top of the depth's range: 255 for 8-bit and
    // 65535 otherwise, so only 8- and 16-bit unsigned sources fit this helper.
    const double opaque = picture.depth() == CV_8U ? 255 : 65535;
    cv::Mat rgba(picture.rows, picture.cols, CV_MAKETYPE(picture.depth(), 4));
    const int channels = picture.channels();
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            for (int c = 0; c < 4; ++c) {
                // OpenCV holds blue first.
                const int source = channels == 1 ? 0 : c < 3 ? 2 - c : 3;
                const bool alpha = c == 3 && channels < 4;
                // Reads the sample as a double so that one path serves both depths before it is
                // narrowed back.
                const double v = picture.depth() == CV_8U ? picture.ptr<std::uint8_t>(y)[x * channels + source]
                                                          : picture.ptr<std::uint16_t>(y)[x * channels + source];
                if (picture.depth() == CV_8U)
                    rgba.ptr<std::uint8_t>(y)[x * 4 + c] = static_cast<std::uint8_t>(alpha ? opaque : v);
                else
                    rgba.ptr<std::uint16_t>(y)[x * 4 + c] = static_cast<std::uint16_t>(alpha ? opaque : v);
            }
    return rgba;
}

/// A picture whose samples tell position and channel, of 8 or 16 bits.
cv::Mat counting_picture(int width, int height, int type) {
    cv::Mat picture(height, width, type);
    const int channels = picture.channels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // v lies in 0..250; for example, y = 1, x = 2, c = 1 gives 31 + 14 + 50 = 95.
                // 16-bit samples become v * 257 + c, which is 24416 in that example, and the
                // largest is 250 * 257 + 3 = 64253, so no value overflows.
                const int v = (y * 31 + x * 7 + c * 50) % 251;
                if (picture.depth() == CV_8U)
                    picture.ptr<std::uint8_t>(y)[x * channels + c] = static_cast<std::uint8_t>(v);
                else
                    picture.ptr<std::uint16_t>(y)[x * channels + c] = static_cast<std::uint16_t>(v * 257 + c);
            }
    return picture;
}

/// Bytes to decode, and what decoding them gives.
struct decode_case {
    // Passed to SCOPED_TRACE so a failure names its case.
    const char* name;
    picture_bytes bytes;
    const char* message; // the start of the refusal's message (code 400); nullptr for a picture that loads
    cv::Mat source = {}; // the picture that loads, blue first
    bool square_lut = false;
};

/// Loads the bytes as a square LUT when the case is one, then decodes them into the source's
/// depth: refused with the case's message, or decoded into the source's pixels.
void expect_decoding(void* queue, const decode_case& c) {
    // The LUT load expects code 400 with the same message prefix when the case is refused, and a
    // texture when it is not.
    if (c.square_lut) {
        CLutSquareInput lut(queue);
        const Error error = lut.load(c.bytes);
        EXPECT_EQ(error.value(), c.message ? 400 : 0) << error.message();
        EXPECT_EQ(lut.get_texture() != nullptr, !c.message);
        if (c.message) {
            EXPECT_EQ(error.message().rfind(c.message, 0), 0u) << error.message();
        }
    }
    // The target format follows the source depth, so the decoded samples keep their values and can
    // be compared byte for byte with the picture rgba_of builds.
    TextureInput input(queue, c.source.depth() == CV_16U ? PF::uint16 : PF::uint8);
    std::vector<std::uint8_t> pixels;
    std::size_t width = 0, height = 0, channels = 0;
    const Error error = input.decode(c.bytes, pixels, width, height, channels);
    if (c.message) {
        EXPECT_EQ(error.value(), 400);
        EXPECT_EQ(error.message().rfind(c.message, 0), 0u) << error.message();
        // A refusal must leave pixels empty.
        EXPECT_TRUE(pixels.empty());
        return;
    }
    ASSERT_FALSE(error) << error.message();
    const cv::Mat expected = rgba_of(c.source);
    ASSERT_EQ(width, static_cast<std::size_t>(expected.cols));
    ASSERT_EQ(height, static_cast<std::size_t>(expected.rows));
    // For example, a 16 x 16 grey source decodes to 16 * 16 * 4 bytes, and a 20 x 20 16-bit RGBA
    // source to 20 * 20 * 8.
    ASSERT_EQ(pixels.size(), expected.total() * expected.elemSize());
    EXPECT_EQ(std::memcmp(pixels.data(), expected.data, pixels.size()), 0);
}

// The header states more than the size: TIFF tiles, strips and compression, PNG chunk lengths and
// compressed PNG metadata decide what the decoder allocates. Files of a few kilobytes that pass
// every size check would cost gigabytes and seconds each, and some would then load; each is refused
// from its header. Ordinary tiled, striped and compressed pictures still load.
TEST_F(TextureInputTest, PicturesWhoseDecodingOutgrowsTheirSizeAreRefusedFromTheirHeader) {
    using test::png_chunk;
    using test::tiff_layout;
    using entries = std::vector<std::array<std::uint32_t, 4>>;
    // TIFF field types and Compression values; 50000 and 7 are the values the refusal messages
    // below quote.
    constexpr std::uint32_t type_short = 3, type_long = 4;
    constexpr std::uint32_t lzw = 5, adobe_deflate = 8, deflate = 32946, packbits = 32773, jpeg = 7, zstd = 50000;
    const char* const past_end = "TextureInput: a PNG chunk runs past the end of the image bytes";
    const char* const metadata = "Korvell error: PNG text and colour profile chunks inflate to more than 16777216 bytes";
    // Sources are sized to their cases: 1100 x 4 has a width that is not a multiple of 16 (rounded
    // up it is 1104), and 16 x 3 leaves a last strip of one row when cut into strips of two.
    const cv::Mat grey16x16 = counting_picture(16, 16, CV_8UC1);
    const cv::Mat rgba16 = counting_picture(16, 16, CV_16UC4);
    const cv::Mat rgb20 = counting_picture(20, 20, CV_8UC3);
    const cv::Mat rgb40 = counting_picture(40, 40, CV_8UC3);
    const cv::Mat rgba20 = counting_picture(20, 20, CV_16UC4);
    const cv::Mat lut64 = counting_picture(64, 64, CV_16UC4);
    const cv::Mat wide = counting_picture(1100, 4, CV_16UC1);
    const cv::Mat grey9x5 = counting_picture(9, 5, CV_8UC1);
    const cv::Mat grey16x3 = counting_picture(16, 3, CV_16UC1);
    const picture_bytes png = test::encoded(grey16x16, ".png");
    // zeros gives count zero bytes, and text appends the string's terminating zero, which ends PNG
    // keywords and language tags.
    const auto zeros = [](std::size_t count) { return picture_bytes(count, 0); };
    const auto text = [](const std::string& t) { // with its ending zero
        picture_bytes bytes(t.begin(), t.end());
        bytes.push_back(0);
        return bytes;
    };
    // zTXt and iCCP bodies are a keyword, one compression-method byte of zero and a zlib stream of
    // the given number of zero bytes. iTXt takes its compression flag as a parameter, so the same
    // body can be sent compressed or not.
    const auto ztxt = [&](std::size_t inflated) {
        return png_chunk{"zTXt", test::joined({text("Comment"), zeros(1), test::zlib_stream(zeros(inflated))})};
    };
    const auto itxt = [&](std::uint8_t compressed, const picture_bytes& body) {
        return png_chunk{"iTXt", test::joined({text("XML:com.adobe.xmp"), {compressed, 0}, text("en"), text(""), body})};
    };
    const auto iccp = [&](std::size_t inflated) {
        return png_chunk{"iCCP", test::joined({text("ICC profile"), zeros(1), test::zlib_stream(zeros(inflated))})};
    };
    // 16 MiB plus one byte of zeros, one byte over the metadata limit; it is used only in
    // uncompressed chunks, where it must not be inflated.
    const picture_bytes bomb = test::zlib_stream(zeros((std::size_t{16} << 20) + 1));
    // Refusals come first, then pictures that must still decode to their source. A tile side
    // passes when it is within the picture rounded up to 16 or within 1024, so 1104 passes for
    // 1100 and 1120 does not. Strips of 1100 x 1000 = 1100000 pixels exceed 1024 x 1024 and fail,
    // while 16 x 64 = 1024 pixels pass. RowsPerStrip 2^32 - 1, TIFF's default, is accepted.
    // Compressed metadata of 4 + 6 + 6 MiB, exactly 16 MiB, passes, and one more byte fails.
    const decode_case cases[] = {
        // One tile of 960 MiB decoded for 2 KB of pixels.
        {"16-bit RGBA 16 x 16 in one 16384 x 7680 tile", test::tiff_picture(rgba16, {.tile_width = 16384, .tile_length = 7680, .compression = adobe_deflate}),
         "Korvell error: TIFF tiles of 16384 x 7680 exceed both the 16 x 16 picture and 1024 x 1024 pixels"},
        // Four such tiles, all of them at the same data, loaded as a square LUT.
        {"64 x 64 LUT in four 16 x 7864320 tiles", test::tiff_picture(lut64, {.tile_width = 16, .tile_length = 7864320, .compression = deflate}),
         "Korvell error: TIFF tiles of 16 x 7864320 exceed both the 64 x 64 picture", {}, true},
        // OpenCV clears a 1 GiB RGBA raster for either.
        {"8-bit 16 x 16 with TileWidth 2^24", test::tiff_picture(grey16x16, {.tile_width = 1u << 24, .tile_length = 16}),
         "Korvell error: TIFF tiles of 16777216 x 16 exceed"},
        {"8-bit 9 x 5 with TileLength 2^24", test::tiff_picture(grey9x5, {.tile_width = 16, .tile_length = 1u << 24}),
         "Korvell error: TIFF tiles of 16 x 16777216 exceed both the 9 x 5 picture"},
        {"big-endian SHORT tile fields of 4096 x 16 for 16 x 16",
         test::tiff_directory(false, entries{{256, type_long, 1, 16}, {257, type_long, 1, 16}, {322, type_short, 1, 4096}, {323, type_short, 1, 16}}),
         "Korvell error: TIFF tiles of 4096 x 16 exceed"},
        {"tile 1120 wide for 1100: beyond the picture rounded up and 1024", test::tiff_picture(wide, {.tile_width = 1120, .tile_length = 16}),
         "Korvell error: TIFF tiles of 1120 x 16 exceed both the 1100 x 4 picture"},
        {"RowsPerStrip 2^24 for 16 x 16", test::tiff_picture(grey16x16, {.rows_per_strip = 1u << 24}),
         "Korvell error: TIFF strips of 16 x 16777216 exceed both the 16 x 16 picture and 1024 x 1024 pixels"},
        {"RowsPerStrip 1000 for 1100 x 4: beyond the picture and 1024 x 1024 pixels", test::tiff_picture(wide, {.rows_per_strip = 1000}),
         "Korvell error: TIFF strips of 1100 x 1000 exceed"},
        {"ZSTD tiles", test::tiff_picture(rgba16, {.tile_width = 16, .tile_length = 16, .compression = zstd}),
         "Korvell error: TIFF compression 50000 is not supported: only none, LZW, Deflate and PackBits are decoded"},
        {"JPEG strips", test::tiff_picture(grey16x16, {.little_endian = false, .compression = jpeg}),
         "Korvell error: TIFF compression 7 is not supported"},
        // libpng allocates and clears the stated length before it finds the bytes missing.
        {"zTXt stating 2^31 - 1 bytes", test::png_with_chunks(png, {{"zTXt", text("k"), 0x7fffffffu}}, false), past_end},
        {"tEXt stating 2^31 - 1 bytes", test::png_with_chunks(png, {{"tEXt", text("k"), 0x7fffffffu}}, false), past_end},
        {"IEND stating more than is left", test::png_with_chunks(png, {{"IEND", {}, 1}}, false), past_end},
        {"a chunk cut inside its length field", test::joined({test::png_with_chunks(png, {}, false), {0, 0}}), past_end},
        // libpng inflates each of up to a thousand compressed text chunks of up to 8 MB.
        {"zTXt inflating to 16 MiB + 1", test::png_with_chunks(png, {ztxt((std::size_t{16} << 20) + 1)}), metadata},
        {"iCCP, zTXt and compressed iTXt inflating to 16 MiB + 1 together",
         test::png_with_chunks(png, {iccp(std::size_t{4} << 20), ztxt(std::size_t{6} << 20),
                                     itxt(1, test::zlib_stream(zeros((std::size_t{6} << 20) + 1)))}),
         metadata},

        // Uncompressed 8-bit tiles of whole kilobytes: read from memory, libtiff 4.5 takes no others.
        {"tiles of 32 x 32 for 40 x 40 RGB", test::tiff_picture(rgb40, {.tile_width = 32, .tile_length = 32}), nullptr, rgb40},
        {"big-endian tiles of 48 x 32 for 20 x 20 16-bit RGBA",
         test::tiff_picture(rgba20, {.little_endian = false, .tile_width = 48, .tile_length = 32}), nullptr, rgba20},
        {"one 1024 x 1024 tile for 16 x 16", test::tiff_picture(grey16x16, {.tile_width = 1024, .tile_length = 1024}), nullptr, grey16x16},
        {"one 1104 x 16 tile for 1100 x 4: the picture rounded up", test::tiff_picture(wide, {.tile_width = 1104, .tile_length = 16}), nullptr, wide},
        {"big-endian 16-bit strips of 2 rows, the last one short", test::tiff_picture(grey16x3, {.little_endian = false, .rows_per_strip = 2}), nullptr, grey16x3},
        {"RowsPerStrip 2^32 - 1", test::tiff_picture(grey16x16, {.rows_per_strip = 0xffffffffu}), nullptr, grey16x16},
        {"RowsPerStrip 64 for 16 x 3: within 1024 x 1024 pixels", test::tiff_picture(grey16x3, {.rows_per_strip = 64}), nullptr, grey16x3},
        {"64 x 64 LUT in 16 x 16 tiles", test::tiff_picture(lut64, {.tile_width = 16, .tile_length = 16}), nullptr, lut64, true},
        {"LZW", test::encoded(rgb20, ".tiff", {cv::IMWRITE_TIFF_COMPRESSION, lzw}), nullptr, rgb20},
        {"Adobe Deflate", test::encoded(rgba20, ".tiff", {cv::IMWRITE_TIFF_COMPRESSION, adobe_deflate}), nullptr, rgba20},
        {"Deflate", test::encoded(rgb20, ".tiff", {cv::IMWRITE_TIFF_COMPRESSION, deflate}), nullptr, rgb20},
        {"PackBits", test::encoded(grey16x16, ".tiff", {cv::IMWRITE_TIFF_COMPRESSION, packbits}), nullptr, grey16x16},
        {"iCCP, zTXt and compressed iTXt inflating to 16 MiB together",
         test::png_with_chunks(png, {iccp(std::size_t{4} << 20), ztxt(std::size_t{6} << 20),
                                     itxt(1, test::zlib_stream(zeros(std::size_t{6} << 20)))}),
         nullptr, grey16x16},
        // Only compressed chunks are inflated, whatever their text looks like.
        {"uncompressed iTXt and tEXt holding zlib streams", test::png_with_chunks(png, {itxt(0, bomb), {"tEXt", test::joined({text("k"), bomb})}}),
         nullptr, grey16x16},
        // libpng reads nothing after IEND.
        {"a cut chunk after IEND", test::joined({png, {0, 0, 0, 99, 'z', 'T', 'X', 't'}}), nullptr, grey16x16},
    };
    // Each case is checked as a plain decode and, when marked, as a square LUT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_decoding(queue(), c);
    }
}

// Files that pass every check above and still cost far more than their size to decode, or load a
// damaged picture as black: fields of no meaning that libtiff keeps a copy of, colour spaces whose
// tables libtiff builds for every tile, tiles or strips that cannot hold their pixels, depths that
// are decoded before they are refused, and PNG eXIf entries that OpenCV copies whatever the flags.
TEST_F(TextureInputTest, PicturesThatPassTheirHeaderAndStillCostFarMoreThanTheirSizeAreRefused) {
    using test::tiff_extra_field;
    using entries = std::vector<std::array<std::uint32_t, 4>>;
    // Adds the BYTE and UNDEFINED field types used by the extra directory fields.
    constexpr std::uint32_t type_short = 3, type_long = 4, type_byte = 1, type_undefined = 7;
    constexpr std::uint32_t lzw = 5, adobe_deflate = 8, deflate = 32946, packbits = 32773;
    const cv::Mat grey8 = counting_picture(8, 8, CV_8UC1);
    const cv::Mat grey16x16 = counting_picture(16, 16, CV_8UC1);
    const cv::Mat rgb16x16 = counting_picture(16, 16, CV_8UC3);
    const cv::Mat rgb20 = counting_picture(20, 20, CV_8UC3);
    const cv::Mat rgb40 = counting_picture(40, 40, CV_8UC3);
    const cv::Mat rgb300 = counting_picture(300, 300, CV_8UC3);
    const cv::Mat wide_lut = counting_picture(2816, 2, CV_16UC3);
    // An all-black 4096 x 4096 LUT needs 4096 * 4096 * 3 = 50331648 bytes, the figure its refusal
    // quotes against a Deflate strip of 16 bytes.
    const cv::Mat black_lut = cv::Mat::zeros(4096, 4096, CV_8UC3);
    const cv::Mat doubles(8, 8, CV_64FC3, cv::Scalar(0.25, 0.5, 0.75));
    // 4080 fields of no meaning, each of 250,000 bytes, all at the same offset: 1 GB kept by libtiff.
    std::vector<tiff_extra_field> meaningless{{40000, type_undefined, 250000, picture_bytes(250000, 7)}};
    // Tags 40000 through 44079 make 4080 fields, and 4080 * 250000 = 1020000000, the byte total in
    // the refusal.
    for (std::uint32_t tag = 40001; tag < 44080; ++tag) meaningless.push_back({tag, type_undefined, 250000, {}});
    // An ICC profile (sRGB's is 3144 bytes) and an XMP packet, as image editors write them.
    const std::vector<tiff_extra_field> editor_metadata{{700, type_byte, 20000, picture_bytes(20000, ' ')},
                                                        {34675, type_undefined, 3144, picture_bytes(3144, 1)}};
    const picture_bytes png = test::encoded(grey16x16, ".png");
    // The strip and tile figures follow from the sources. A 16 x 16 grey picture in two-row strips
    // needs 32 bytes, one more than the 31 stated. PackBits gets 256 bytes from 3, over 85:1. The
    // 2816 x 2 16-bit RGB strip needs 2816 * 2 * 3 * 2 = 33792 bytes from 32, over 1056:1. A 1024
    // x 1024 RGB tile needs 3145728 bytes. Height 2 at one row per strip makes two strips, with a
    // byte count for only one.
    const decode_case cases[] = {
        {"8 x 8 with 4080 fields of 250,000 bytes at one offset", test::tiff_picture(grey8, {.extra_fields = meaningless}),
         "Korvell error: TIFF directory values take 1020000000 bytes, more than the 29"},
        {"8-bit CIELab in 1 x 1 tiles", test::tiff_picture(rgb300, {.tile_width = 1, .tile_length = 1, .photometric = 8}),
         "Korvell error: TIFF photometric interpretation 8 is not supported: only MinIsWhite, MinIsBlack, RGB and "
         "Palette are decoded"},
        {"8-bit CIELab in 16 x 16 tiles", test::tiff_picture(rgb40, {.tile_width = 16, .tile_length = 16, .photometric = 8}),
         "Korvell error: TIFF photometric interpretation 8 is not supported"},
        {"YCbCr strips", test::tiff_picture(rgb20, {.photometric = 6}), "Korvell error: TIFF photometric interpretation 6"},
        {"CMYK strips", test::tiff_picture(counting_picture(4, 4, CV_8UC4), {.photometric = 5}),
         "Korvell error: TIFF photometric interpretation 5"},
        {"RGB in 1 x 1 tiles", test::tiff_picture(rgb40, {.tile_width = 1, .tile_length = 1}),
         "Korvell error: TIFF tiles of 1 x 1 are not multiples of 16 a side"},
        {"tiles of 16 x 24", test::tiff_picture(rgb40, {.tile_width = 16, .tile_length = 24}),
         "Korvell error: TIFF tiles of 16 x 24 are not multiples of 16 a side"},
        {"64-bit float samples", test::tiff_picture(doubles, {}),
         "Korvell error: TIFF samples of 64 bits are not supported: only 8, 16 and 32 bits are decoded"},
        {"1-bit samples", test::tiff_directory(true, entries{{256, type_long, 1, 16}, {257, type_long, 1, 16}, {258, type_short, 1, 1},
                                                             {273, type_long, 1, 8}, {279, type_long, 1, 32}}),
         "Korvell error: TIFF samples of 1 bits are not supported"},
        // OpenCV skips the 8-bit strips that fail to decode: the LUT would load as black.
        {"4096 x 4096 LUT whose one Deflate strip holds 16 bytes", test::tiff_picture(black_lut, {.compression = adobe_deflate}),
         "Korvell error: TIFF strip 0 of 16 bytes cannot hold the 50331648 bytes of its pixels under compression 8", {}, true},
        {"uncompressed strips a byte short", test::tiff_picture(grey16x16, {.rows_per_strip = 2, .stated_block_bytes = 31}),
         "Korvell error: TIFF strip 0 of 31 bytes cannot hold the 32 bytes of its pixels under compression 1"},
        {"a PackBits strip beyond 64:1", test::tiff_picture(grey16x16, {.compression = packbits, .stated_block_bytes = 3}),
         "Korvell error: TIFF strip 0 of 3 bytes cannot hold the 256 bytes of its pixels under compression 32773"},
        {"a Deflate strip beyond 1032:1", test::tiff_picture(wide_lut, {.compression = deflate, .stated_block_bytes = 32}),
         "Korvell error: TIFF strip 0 of 32 bytes cannot hold the 33792 bytes"},
        {"an LZW tile of 16 bytes for 1024 x 1024 RGB", test::tiff_picture(rgb16x16, {.tile_width = 1024, .tile_length = 1024, .compression = lzw}),
         "Korvell error: TIFF tile 0 of 16 bytes cannot hold the 3145728 bytes of its pixels under compression 5"},
        {"a strip past the end of the file", test::tiff_picture(grey16x16, {.stated_block_bytes = 1000000}),
         "Korvell error: TIFF strip 0 runs past the end of the file"},
        {"byte counts for 1 of 2 strips",
         test::tiff_directory(true, entries{{256, type_long, 1, 16}, {257, type_long, 1, 2}, {258, type_short, 1, 8},
                                            {273, type_long, 1, 8}, {278, type_long, 1, 1}, {279, type_long, 1, 16}}),
         "Korvell error: TIFF offsets and byte counts locate 1 of its 2 strips"},
        {"no byte counts", test::tiff_directory(true, entries{{256, type_long, 1, 16}, {257, type_long, 1, 1}, {258, type_short, 1, 8},
                                                              {273, type_long, 1, 8}}),
         "Korvell error: TIFF offsets and byte counts locate 0 of its 1 strips"},

        // Each of 65,535 entries names the whole 786 KB chunk: OpenCV made two copies of each.
        {"PNG whose eXIf entries each name the whole chunk",
         test::png_with_chunks(png, {{"eXIf", test::exif_naming_itself(65535)}}), nullptr, grey16x16},
        {"PNG with a small eXIf before its pixels",
         test::png_with_chunk_after_header(png, {"eXIf", test::exif_naming_itself(4, 0x0112)}), nullptr, grey16x16},
        {"strips of one row", test::tiff_picture(rgb40, {.rows_per_strip = 1}), nullptr, rgb40},
        {"OpenCV's LZW strips of one row, 16-bit", test::encoded(wide_lut, ".tiff", {cv::IMWRITE_TIFF_COMPRESSION, lzw}),
         nullptr, wide_lut},
        {"a colour profile and XMP", test::tiff_picture(rgb20, {.extra_fields = editor_metadata}), nullptr, rgb20},
        // Uncompressed 8-bit tiles of whole kilobytes, as above.
        {"big-endian, a colour profile and XMP in 32 x 32 tiles",
         test::tiff_picture(rgb40, {.little_endian = false, .tile_width = 32, .tile_length = 32, .extra_fields = editor_metadata}),
         nullptr, rgb40},
        {"a stated MinIsBlack", test::tiff_picture(grey16x16, {.photometric = 1}), nullptr, grey16x16},
    };
    // Each case is checked as a plain decode and, when marked, as a square LUT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_decoding(queue(), c);
    }
}

// decode applies the same header checks as load. The 15625 square is quoted here at 976562500
// bytes, 244140625 pixels at 4 bytes for a uint8 RGBA target, against 3906250000 for float32 in
// the untrusted-picture test, so the byte figure follows the target format.
TEST_F(TextureInputTest, DecodeRefusesFromTheHeaderToo) {
    TextureInput input(queue(), PF::uint8);
    std::vector<std::uint8_t> pixels;
    std::size_t width = 7, height = 7, channels = 7;
    Error error = input.decode(test::png_claiming(100000, 3), pixels, width, height, channels);
    EXPECT_EQ(error.value(), 400);
    EXPECT_EQ(error.message(), "Korvell error: Picture size 100000 x 3 exceeds the limit of 16384 x 16384");
    // Width is reset to zero on refusal, as it is for bytes that cannot be decoded.
    EXPECT_EQ(width, 0u);
    error = input.decode(test::png_claiming(15625, 15625, 16, 6), pixels, width, height, channels);
    EXPECT_EQ(error.value(), 400);
    EXPECT_EQ(error.message().rfind("Korvell error: Picture size 15625 x 15625 (244140625 pixels, 976562500 bytes", 0), 0u)
        << error.message();
    error = input.decode(test::huge_ppm_header(), pixels, width, height, channels);
    EXPECT_EQ(error.message(), "TextureInput: the image bytes are not a PNG or TIFF picture");
    // None of the three refusals put data into pixels.
    EXPECT_TRUE(pixels.empty());
}

// No PNG or TIFF decodes into two channels; the conversion still refuses such a picture.
TEST_F(TextureInputTest, TwoChannelPictureIsNotConverted) {
    // impl::TextureInput exposes convert, which takes an already decoded cv::Mat, so a two-channel
    // picture can be handed to it directly.
    impl::TextureInput input(queue(), PF::float32);
    cv::Mat picture(2, 2, CV_8UC2, cv::Scalar(10, 255));
    const Error error = input.convert(picture);
    // Code 300, as for the unsupported 16-bit signed depth in the bad-picture test.
    EXPECT_EQ(error.value(), 300);
    EXPECT_EQ(error.message(), "Korvell error: Image channels depth is not supported");
}

// The texture type follows the sizes: a depth above 1 gives 3D, a height and depth of 1 give 1D,
// and otherwise 2D.
TEST_F(TextureInputTest, RawLoadsPickTheTextureKindAndCheckLengths) {
    TextureInput input(queue(), PF::float32);
    struct raw_case {
        const char* name;
        std::size_t width, height, depth;
        TextureDesc::Type type;
    };
    for (const auto& c : {raw_case{"3D", 2, 3, 4, TextureDesc::Type::texture_3d},
                          raw_case{"1D", 5, 1, 1, TextureDesc::Type::texture_1d},
                          raw_case{"2D", 3, 2, 1, TextureDesc::Type::texture_2d}}) {
        SCOPED_TRACE(c.name);
        // width * height * depth RGBA floats; the values i * 0.5 are exact in float, so the
        // read-back is compared for equality.
        std::vector<float> data(c.width * c.height * c.depth * 4);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i) * 0.5f;
        ASSERT_FALSE(input.load_raw_vector(data, c.width, c.height, c.depth));
        const auto& texture = input.get_texture();
        EXPECT_EQ(texture->get_type(), c.type);
        EXPECT_EQ(texture->get_width(), c.width);
        EXPECT_EQ(texture->get_height(), c.height);
        EXPECT_EQ(texture->get_depth(), c.depth);
        EXPECT_EQ(contents<float>(texture), data);
        // Reloading into the same input replaces its texture, so the read-back must match again.
        ASSERT_FALSE(input.load_raw(data.data(), c.width, c.height, c.depth)) << "pointer form";
        EXPECT_EQ(contents<float>(input.get_texture()), data);
    }
    const std::vector<float> two_by_two(16, 0.25f);
    // Sixteen floats are a 2 x 2 RGBA picture, loaded through each overload that takes only a
    // width and a height.
    ASSERT_FALSE(input.load_raw(two_by_two, 2, 2));
    ASSERT_FALSE(input.load_raw_vector(two_by_two, 2, 2));
    ASSERT_FALSE(input.load_raw(two_by_two.data(), 2, 2));
    EXPECT_EQ(input.get_texture()->get_width(), 2u);
}

// A failed raw load keeps the previous texture and reports 603 for too little data, 300 for a zero
// size, and 400 for sizes beyond the device's limits or beyond what size_t can hold.
TEST_F(TextureInputTest, BadRawDataFailsAndKeepsThePreviousTexture) {
    TextureInput input(queue(), PF::float32);
    ASSERT_FALSE(input.load_raw_vector(std::vector<float>(16, 1.0f), 2, 2));
    const auto previous = input.get_texture();
    // The limits come from the device through Command, with argument 1 for the 2D figures and 2
    // for the 3D ones, so the cases sit one past whatever this device allows.
    const auto limit_2d = Command(queue(), false).get_max_texture_size(1);
    const auto limit_3d = Command(queue(), false).get_max_texture_size(2);
    struct bad_raw {
        const char* name;
        std::vector<float> data;
        std::size_t width, height, depth;
        int code;
    };
    // "Short of a slice" gives 2 * 2 * 3 * 4 - 16 = 32 floats where 48 are needed. 2^40 * 2^40 =
    // 2^80 does not fit a 64-bit size_t, and that case expects 400 rather than the 603 of a length
    // mismatch.
    const bad_raw cases[] = {
        {"one float short", std::vector<float>(15), 2, 2, 1, 603},
        {"short of a slice", std::vector<float>(2 * 2 * 3 * 4 - 16), 2, 2, 3, 603},
        {"empty size", std::vector<float>(16), 0, 2, 1, 300},
        {"wider than a 2D image", std::vector<float>((limit_2d.width + 1) * 4), limit_2d.width + 1, 1, 1, 400},
        {"deeper than a 3D image", std::vector<float>((limit_3d.depth + 1) * 2 * 4), 1, 2, limit_3d.depth + 1, 400},
        {"sizes whose product overflows", std::vector<float>(16), std::size_t{1} << 40, std::size_t{1} << 40, 1, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input.load_raw_vector(c.data, c.width, c.height, c.depth).value(), c.code);
        EXPECT_EQ(input.get_texture(), previous);
    }
    EXPECT_EQ(input.load_raw(std::vector<float>(15), 2, 2).value(), 603);
    // A null pointer counts as missing data, giving 603 as a short vector does.
    EXPECT_EQ(input.load_raw(nullptr, 2, 2).value(), 603);
    EXPECT_EQ(input.get_texture(), previous);
}

// A plain TextureInput refuses LUT data through both load_lut overloads with code 300, leaves the
// error's text empty, and makes no texture.
TEST_F(TextureInputTest, PlainInputTakesNoLutData) {
    TextureInput input(queue(), PF::float32);
    const std::vector<float> lut(8 * 4, 0.5f);
    for (const Error& error : {input.load_lut(lut, 2), input.load_lut(lut.data(), 2)}) {
        EXPECT_EQ(error.value(), 300);
        EXPECT_TRUE(error.text.empty());
    }
    EXPECT_EQ(input.get_texture(), nullptr);
}

} // namespace
} // namespace korvell
