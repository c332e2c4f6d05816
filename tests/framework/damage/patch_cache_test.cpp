/*
 * Tests patch_cache, which decodes encoded patch pictures into half-float GPU textures and hands
 * the same texture back on later requests. Separate textures are made for each class index,
 * command queue and texture storage. A byte budget drops the least recently used textures, and
 * clear empties the cache without invalidating textures already handed out. Failed decodes and
 * exceptions are logged and return null without adding entries.
 */
#include "framework/damage/patch_cache.h"

#include "core/StringHash.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/framework/damage/DamageTestSupport.h"
#include "tests/gpu/GpuTest.h"
#include "tests/support/LogTail.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using test::GpuTest;

// The id is hashed from a string so that tests can make images that count as distinct, as the
// eviction test does with "a", "b" and "c".
std::shared_ptr<const states::PatchImage> image_of(std::vector<std::uint8_t> bytes, std::uint64_t width,
                                                   std::uint64_t height, const char* id = "cache-test") {
    return std::make_shared<const states::PatchImage>(states::PatchImage{string_hash(id), std::move(bytes), width, height});
}

class PatchCacheTest : public GpuTest {};

TEST_F(PatchCacheTest, MakesATextureOnceAndReturnsItAfterwards) {
    patch_cache cache;
    const auto image = image_of(test::png_picture(6, 4, 3), 6, 4);
    const auto first = cache.get_texture(queue(), image, 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_width(), 6u);
    EXPECT_EQ(first->get_height(), 4u);
    // A repeated request returns the same pointer and adds no entry.
    EXPECT_EQ(cache.get_texture(queue(), image, 5), first);
    EXPECT_EQ(cache.size(), 1u);
    // Another index of the class is another texture.
    EXPECT_NE(cache.get_texture(queue(), image, 6), first);
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(PatchCacheTest, HalfFloatTexturesHoldThe8BitValuesExactly) {
    // Two rows: a one-row picture would be a 1D image.
    cv::Mat picture(2, 4, CV_8UC3);
    const unsigned char values[4] = {0, 1, 128, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) picture.at<cv::Vec3b>(y, x) = {values[x], values[x], values[x]};
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", picture, bytes);
    patch_cache cache;
    const auto texture = cache.get_texture(queue(), image_of(bytes, 4, 2), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_pixel_format(), TextureDesc::PixelFormat::float16);
    const auto widened = TextureHolder::Make(queue(), test::desc_2d(4, 2));
    // Copies the half-float texture into a texture built from desc_2d, so the download yields
    // plain floats to compare.
    PassKernel(queue(), texture, widened, false, "").process();
    const auto pixels = test::download(widened);
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        // Channel values are byte / 256 (128 gives 0.5), and each such value needs at most 8
        // significant bits, which half floats hold exactly.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pixels[static_cast<std::size_t>(x * 4 + c)], values[x] / 256.0f);
        // A picture without alpha reads as 255 / 256, the largest byte value on the same scale.
        EXPECT_EQ(pixels[static_cast<std::size_t>(x * 4 + 3)], 255.0f / 256.0f) << "no alpha: opaque";
    }
}

TEST_F(PatchCacheTest, EachQueueHasItsOwnTextures) {
    auto& devices = gpu_device_cache_instance();
    // Obtains a second command queue for the first default device; it is released at the end of
    // the test.
    void* other = devices.get_command_queue(get_device_id(devices.get_default_device_list().front()));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, queue());
    patch_cache cache;
    const auto image = image_of(test::png_picture(4, 4, 1), 4, 4);
    const auto here = cache.get_texture(queue(), image, 0);
    const auto there = cache.get_texture(other, image, 0);
    ASSERT_NE(here, nullptr);
    ASSERT_NE(there, nullptr);
    EXPECT_NE(here, there);
    EXPECT_EQ(there->get_command_queue(), other);
    EXPECT_EQ(cache.size(), 2u);
    devices.release_command_queue(other);
}

TEST_F(PatchCacheTest, EachTextureStorageHasItsOwnTextures) {
    // Tests and benchmarks force either storage in one process; a kernel refuses the other one.
    patch_cache cache;
    const auto image = image_of(test::png_picture(4, 4, 1), 4, 4);
    std::shared_ptr<TextureHolder> textures[2];
    for (const auto storage : {TextureStorage::image, TextureStorage::buffer}) {
        // The override makes the cache see the chosen storage; the array is indexed by the enum
        // value, and the later checks take image as 0.
        set_texture_storage_override(storage);
        textures[static_cast<std::size_t>(storage)] = cache.get_texture(queue(), image, 0);
    }
    set_texture_storage_override(TextureStorage::image);
    const auto again = cache.get_texture(queue(), image, 0);
    // Resetting to nullopt removes the override so later tests use the default storage.
    set_texture_storage_override(std::nullopt);
    ASSERT_NE(textures[0], nullptr);
    ASSERT_NE(textures[1], nullptr);
    EXPECT_NE(textures[0], textures[1]);
    EXPECT_EQ(again, textures[0]);
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(PatchCacheTest, ClearDropsEverythingAndLaterCallsMakeThemAgain) {
    patch_cache cache;
    const auto image = image_of(test::png_picture(4, 4, 1), 4, 4);
    const auto before = cache.get_texture(queue(), image, 0);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
    // The caller's shared pointer keeps the old texture alive after clear; a later request builds
    // a new one.
    EXPECT_EQ(before->get_width(), 4u) << "a texture already handed out stays valid";
    const auto after = cache.get_texture(queue(), image, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
}

TEST_F(PatchCacheTest, FailuresAreLoggedAndGiveNothing) {
    patch_cache cache;
    const test::LogTail log;
    EXPECT_EQ(cache.get_texture(queue(), nullptr, 0), nullptr);
    EXPECT_EQ(cache.get_texture(queue(), image_of({}, 4, 4), 0), nullptr);
    EXPECT_EQ(cache.get_texture(queue(), image_of(test::damaged_png(4, 4), 4, 4), 0), nullptr);
    // Null, empty and damaged inputs each return null, and decode failures write this error line
    // to the log.
    EXPECT_TRUE(log.contains("ERROR :  **** patch_cache PATCH cache error: image buffer is not VALID. message = "))
        << log.text();
    // A null queue makes texture creation fail with an exception, which is logged under its own
    // message.
    EXPECT_EQ(cache.get_texture(nullptr, image_of(test::png_picture(4, 4, 1), 4, 4), 0), nullptr);
    EXPECT_TRUE(log.contains(" **** patch_cache PATCH cache exception: ")) << log.text();
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(PatchCacheTest, OverItsBudgetTheLeastRecentlyUsedGo) {
    // Each 8 x 8 half-float texture takes 512 bytes: room for two.
    patch_cache cache(1024);
    const auto a = image_of(test::png_picture(8, 8, 1), 8, 8, "a");
    const auto b = image_of(test::png_picture(8, 8, 2), 8, 8, "b");
    const auto c = image_of(test::png_picture(8, 8, 3), 8, 8, "c");
    const auto first_a = cache.get_texture(queue(), a, 0);
    const auto first_b = cache.get_texture(queue(), b, 0);
    EXPECT_EQ(cache.bytes(), 1024u);
    EXPECT_EQ(cache.get_texture(queue(), a, 0), first_a) << "a is now the most recent";
    cache.get_texture(queue(), c, 0);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.get_texture(queue(), a, 0), first_a);
    EXPECT_NE(cache.get_texture(queue(), b, 0), first_b) << "b was the least recently used";
}

// patch_cache_instance returns the same object on every call.
TEST_F(PatchCacheTest, TheProcessWideCacheIsOne) { EXPECT_EQ(&patch_cache_instance(), &patch_cache_instance()); }

} // namespace
} // namespace korvell
