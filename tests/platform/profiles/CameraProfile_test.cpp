/*
 * Loads LUT pictures into camera profiles on the test fixture's GPU queue. A square PNG becomes a
 * 3D LUT texture, and a failed load leaves the earlier LUT in place. Payloads written into
 * encrypted .clut files are read with a cache folder, and each must give its listed error value on
 * the first read and on every later read from the cache. Open descriptors must not grow across the
 * repeated reads.
 */
#include "platform/profiles/CameraProfile.h"

#include "platform/profiles/ProfileFileReader.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/PictureSamples.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvell {
namespace {

using CameraProfileTest = test::GpuTest;

TEST_F(CameraProfileTest, LoadsTheSquarePictureAsA3DLut) {
    SpaceDescriptor space;
    space.id = "aces_cct";
    CameraProfile profile(queue(), space, 2, false);
    // A new profile holds no LUT until load_lut succeeds.
    EXPECT_FALSE(profile.get_clut());
    EXPECT_EQ(profile.get_space().id, "aces_cct");

    platform::CLutXmpFile file;
    file.lut = test::inverted_lut_png(2);
    const Error error = profile.load_lut(file);
    ASSERT_FALSE(error) << error.message();
    const auto& lut = profile.get_clut();
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->get_lut_type(), CLut::Type::lut_3d);
    // A level-2 square picture gives 4 entries per axis, so the download holds 4*4*4 entries of
    // four floats each: 256 values.
    EXPECT_EQ(lut->get_lut_size(), 4u);
    const auto pixels = test::download(lut->get_texture());
    ASSERT_EQ(pixels.size(), 4u * 4u * 4u * 4u);
    // The inverted look: the first entry (black) becomes nearly white, the last nearly black.
    EXPECT_GT(pixels[0], 0.9f);
    // Index size-4 is the first channel of the last entry.
    EXPECT_LT(pixels[pixels.size() - 4], 0.1f);
}

TEST_F(CameraProfileTest, FailedLoadKeepsThePreviousLut) {
    CameraProfile profile(queue(), {}, 2, false);
    platform::CLutXmpFile file;
    file.lut = test::identity_lut_png(2);
    ASSERT_FALSE(profile.load_lut(file));
    const auto before = profile.get_clut();

    struct bad_case {
        const char* name;
        test::bytes lut;
    };
    const bad_case cases[] = {{"no bytes", {}}, {"not a picture", {'j', 'u', 'n', 'k'}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file.lut = c.lut;
        // An Error is true on failure. The failed load must leave the very same shared LUT pointer
        // in place.
        EXPECT_TRUE(profile.load_lut(file));
        EXPECT_EQ(profile.get_clut(), before);
    }
}

// A profile file's LUT picture is untrusted: whatever its payload holds, reading the file and
// loading the LUT fails with an error (or gives the LUT) and keeps nothing open.
TEST_F(CameraProfileTest, UntrustedLutPicturesFromProfileFiles) {
    // An 8x8 three-channel 16-bit picture, encoded as PNG below, is the one payload expected to
    // load, with value 0.
    cv::Mat lut16(8, 8, CV_16UC3, cv::Scalar(1000, 30000, 65535));
    struct payload_case {
        const char* name;
        test::bytes lut;
        int code;
    };
    const payload_case cases[] = {
        {"DICOM preamble", test::dicom_preamble(), 400},
        {"truncated Radiance HDR", test::truncated_radiance(), 400},
        {"PPM header of 82224 x 8222", test::huge_ppm_header(), 400},
        {"PNG whose IHDR claims 100000 x 100000", test::png_claiming(100000, 100000), 400},
        {"PNG of 6192 x 3078", test::png_claiming(6192, 3078), 300},
        {"valid 16-bit PNG LUT", test::encoded(lut16, ".png"), 0},
    };
    test::TempDir dir;
    const std::string cache = dir / "cache";
    std::filesystem::create_directory(cache);
    const auto attempt = [&](const payload_case& c) {
        // A read failure becomes an Error before any profile is built, so load_lut is reached only
        // for files that parsed.
        const auto file = platform::read_clut_file(dir / (std::string(c.name) + ".clut"), platform::profile_key(), cache, false);
        if (!file) return Error(file.error());
        CameraProfile profile(queue(), {}, 0, false);
        const Error error = profile.load_lut(*file);
        // The profile holds a LUT exactly when load_lut reported no error.
        EXPECT_EQ(static_cast<bool>(profile.get_clut()), !error) << c.name;
        return error;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_clut_file(dir / (std::string(c.name) + ".clut"), {{"nsid", c.name}}, c.lut, platform::profile_key());
        const Error error = attempt(c); // parses the file and writes its cache
        EXPECT_EQ(error.value(), c.code) << error.message();
    }
    // The count is taken after the first pass, so only the 100 cached rounds are measured; any
    // handle left open per attempt would raise it.
    const std::size_t descriptors = test::open_descriptors();
    for (int round = 0; round < 100; ++round)
        for (const auto& c : cases) ASSERT_EQ(attempt(c).value(), c.code) << c.name << ", from the cache";
    EXPECT_EQ(test::open_descriptors(), descriptors);
}

} // namespace
} // namespace korvell
