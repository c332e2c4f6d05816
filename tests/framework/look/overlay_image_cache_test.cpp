/*
 * Tests the overlay picture cache and the fit cache. The two legend lists each name three
 * resolution variants that share one set of PNG bytes. Pictures decode once per command queue and
 * per texture storage, and a failed decode logs an error and keeps nothing. Both caches hold a
 * bounded number of entries and drop the least recently used. test_cache lets a test hand its own
 * image list to the base cache and route every request to find_image; fits come from a
 * caller-given maker that runs only on a miss.
 */
#include "framework/look/overlay_image_cache.h"

#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/gpu/GpuTest.h"
#include "tests/platform/support/ProfileFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <array>
#include <thread>
#include <vector>

namespace korvell {
namespace {

using overlay::image_entry;

/// A small picture as PNG whose single colour tells it apart (8-bit grey `level`, opaque).
std::vector<std::uint8_t> small_png(int level) {
    // 3 rows by 5 columns of four 8-bit channels, every pixel the same grey with alpha 255, so
    // reading the first texel back shows which entry was decoded.
    const cv::Mat picture(3, 5, CV_8UC4, cv::Scalar(level, level, level, 255));
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", picture, bytes);
    return bytes;
}

/// An image cache over a list the test fills; entries point at bytes the test keeps alive.
class test_cache final : public overlay::image_cache {
public:
    explicit test_cache(std::vector<image_entry> list) : image_cache(7), list_(std::move(list)) {}
    const std::vector<image_entry>& images() const override { return list_; }
    using image_cache::get_image;
    // Every virtual lookup goes straight to the base's find_image, which reads the entries from
    // images(), that is from list_.
    std::shared_ptr<TextureHolder> get_image(const void* queue, int index, const SpaceDescriptor& space) override {
        return find_image(queue, index, space);
    }

private:
    std::vector<image_entry> list_;
};

// The entry keeps only the pointer and size of `bytes`, so the vector must outlive every cache
// holding the entry; the name is test_ plus the index, for example test_3.
image_entry entry(int index, const std::vector<std::uint8_t>& bytes) {
    return {index, "test_" + std::to_string(index), bytes.data(), bytes.size()};
}

using OverlayImageCache = test::GpuTest;

// Each list must give indices 0, 1, 2 in order with its own names, yet one data pointer and one
// length for all three, so the three variants read the same embedded picture.
TEST_F(OverlayImageCache, LegendListsNameThreeVariantsOfOnePicture) {
    struct list_case {
        const char* name;
        const overlay::image_cache& cache;
        std::array<const char*, 3> names;
    };
    const list_case cases[] = {
        {"gradient", overlay::false_color_gradient_instance(),
         {"falsecolor_gradient_1k", "falsecolor_gradient_4k", "falsecolor_gradient_8k"}},
        {"scale", overlay::false_color_scale_instance(),
         {"falsecolor_scale_1k", "falsecolor_scale_4k", "falsecolor_scale_8k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& list = c.cache.images();
        ASSERT_EQ(list.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(list[i].index, static_cast<int>(i));
            EXPECT_EQ(list[i].name, c.names[i]);
            ASSERT_NE(list[i].data, nullptr);
            EXPECT_EQ(list[i].data, list[0].data);
            EXPECT_EQ(list[i].length, list[0].length);
        }
    }
}

// The default request, index 1 and index 2 all yield one texture and the cache then counts a
// single entry: one decode serves every index of this list, while indices 3, -1 and 100 give null.
TEST_F(OverlayImageCache, GradientDecodesOncePerQueueForEveryIndex) {
    auto& cache = overlay::false_color_gradient_instance();
    const auto first = cache.get_image(queue());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_width(), 3840u);
    EXPECT_EQ(first->get_height(), 2160u);
    EXPECT_EQ(first->get_pixel_format(), TextureDesc::PixelFormat::float32);
    for (const int index : {1, 2}) EXPECT_EQ(cache.get_image(queue(), index), first) << index;
    EXPECT_EQ(cache.size(), 1u);
    for (const int index : {3, -1, 100}) EXPECT_EQ(cache.get_image(queue(), index), nullptr) << index;

    // The bar: 8-bit grey 141 at row 1000 read as 141 / 256, transparent beside it.
    std::vector<float> pixels;
    // get_contents_vector reports success by returning false, hence ASSERT_FALSE; pixels then
    // holds four floats per texel, row after row.
    ASSERT_FALSE(first->get_contents_vector(pixels));
    // Texel (x, y) starts at float (y * 3840 + x) * 4; for (163, 1000) that is (3,840,000 + 163) *
    // 4 = 15,360,652.
    const auto texel = [&](std::size_t x, std::size_t y) { return &pixels[(y * 3840 + x) * 4]; };
    EXPECT_FLOAT_EQ(texel(163, 1000)[0], 141.0f / 256.0f);
    EXPECT_FLOAT_EQ(texel(163, 1000)[3], 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(texel(162, 1000)[3], 0.0f);
}

// A second command queue from the device cache on the first default device; the test releases it
// only after every check on textures bound to it.
TEST_F(OverlayImageCache, SecondQueueDecodesItsOwnCopy) {
    auto& devices = gpu_device_cache_instance();
    void* other = devices.get_command_queue(get_device_id(devices.get_default_device_list().front()));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, queue());
    const auto bytes = small_png(64);
    test_cache cache({entry(0, bytes)});
    const auto here = cache.get_image(queue());
    const auto there = cache.get_image(other);
    ASSERT_NE(here, nullptr);
    ASSERT_NE(there, nullptr);
    // Each queue decodes its own texture bound to that queue, the cache counts two entries, and a
    // repeat request on the other queue returns the kept texture rather than decoding again.
    EXPECT_NE(here, there);
    EXPECT_EQ(there->get_command_queue(), other);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.get_image(other), there);
    devices.release_command_queue(other);
}

TEST_F(OverlayImageCache, CorruptPictureIsLoggedAndNotKept) {
    const std::vector<std::uint8_t> corrupt = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4};
    const std::vector<std::uint8_t> empty;
    // Entry 0 holds bytes the decoder rejects; entry 1 points at an empty vector with length 0.
    test_cache cache({entry(0, corrupt), {1, "empty", empty.data(), 0}});
    // Two attempts: a failed decode is not remembered, so the second request decodes again, logs
    // the same error and still leaves the cache empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // LogWatch collects only the text logged after it is made, so each attempt sees its own
        // messages.
        const test::LogWatch log;
        EXPECT_EQ(cache.get_image(queue(), 0), nullptr);
        const std::string text = log.new_text();
        EXPECT_NE(text.find("ERROR :  **** overlay cache error: "), std::string::npos) << text;
        EXPECT_NE(text.find(": image buffer is not VALID. message = "), std::string::npos) << text;
        EXPECT_EQ(cache.size(), 0u);
    }
    const test::LogWatch log;
    // Zero bytes give null without writing any log line, unlike bytes that fail to decode.
    EXPECT_EQ(cache.get_image(queue(), 1), nullptr) << "no bytes: nothing to decode";
    EXPECT_EQ(log.new_text(), "");
}

TEST_F(OverlayImageCache, KeepsABoundedNumberOfPicturesDroppingTheLeastRecentlyUsed) {
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<image_entry> list;
    // Two more pictures than the cache can hold, each a different grey: 0, 10, 20 and so on.
    const std::size_t count = overlay::image_cache::max_textures + 2;
    for (std::size_t i = 0; i < count; ++i) pictures.push_back(small_png(static_cast<int>(10 * i)));
    for (std::size_t i = 0; i < count; ++i) list.push_back(entry(static_cast<int>(i), pictures[i]));
    test_cache cache(list);

    const auto first = cache.get_image(queue(), 0);
    // Requests indices 1 up to max_textures - 1, which with picture 0 fills the cache exactly.
    for (int i = 1; i < static_cast<int>(overlay::image_cache::max_textures); ++i) cache.get_image(queue(), i);
    EXPECT_EQ(cache.get_image(queue(), 0), first) << "a request makes it the most recently used";
    // Two more pictures drop the two used longest ago (1 and 2), not picture 0.
    cache.get_image(queue(), static_cast<int>(count) - 2);
    cache.get_image(queue(), static_cast<int>(count) - 1);
    EXPECT_EQ(cache.size(), overlay::image_cache::max_textures);
    // Picture 0 survived the two evictions because its repeat request had made it the newest
    // entry.
    EXPECT_EQ(cache.get_image(queue(), 0), first);

    // The picture itself: 8-bit 30 as 30 / 256, opaque 255 as 255 / 256.
    const auto third = cache.get_image(queue(), 3);
    std::vector<float> pixels;
    ASSERT_FALSE(third->get_contents_vector(pixels));
    EXPECT_FLOAT_EQ(pixels[0], 30.0f / 256.0f);
    EXPECT_FLOAT_EQ(pixels[3], 255.0f / 256.0f);
}

// Six threads ask for the same picture at once; every result must be the same texture and the
// cache must count one entry, so concurrent misses have to share the first decode instead of each
// decoding.
TEST_F(OverlayImageCache, ConcurrentRequestsShareOneDecode) {
    const auto bytes = small_png(200);
    test_cache cache({entry(0, bytes)});
    std::vector<std::shared_ptr<TextureHolder>> results(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = cache.get_image(queue(), 0); });
    for (auto& t : threads) t.join();
    ASSERT_NE(results[0], nullptr);
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
    EXPECT_EQ(cache.size(), 1u);
}

// A fit is keyed by queue, source picture, width, height and interpolation number; the maker
// passed in runs only on a miss, and `made` counts those runs.
TEST_F(OverlayImageCache, FitsAreMadeOncePerQueueSizeAndInterpolation) {
    overlay::fit_cache fits;
    const auto picture = TextureHolder::Make(queue(), test::desc_2d(8, 4));
    int made = 0;
    // make(w, h) returns a maker that bumps `made` and creates a w by h texture on the test queue.
    const auto make = [&](std::size_t width, std::size_t height) {
        return [&, width, height] {
            ++made;
            return TextureHolder::Make(queue(), test::desc_2d(width, height));
        };
    };
    const auto half = fits.get(queue(), picture, 4, 2, 1, make(4, 2));
    EXPECT_EQ(fits.get(queue(), picture, 4, 2, 1, make(4, 2)), half);
    EXPECT_EQ(made, 1);
    EXPECT_NE(fits.get(queue(), picture, 4, 2, 0, make(4, 2)), half) << "another interpolation";
    EXPECT_NE(fits.get(queue(), picture, 2, 1, 1, make(2, 1)), half) << "another size";
    const auto other = TextureHolder::Make(queue(), test::desc_2d(8, 4));
    EXPECT_NE(fits.get(queue(), other, 4, 2, 1, make(4, 2)), half) << "another picture";
    // Four distinct keys (the half fit, interpolation 0, size 2 by 1, another picture) made one
    // texture each.
    EXPECT_EQ(made, 4);

    // Failures keep nothing.
    EXPECT_EQ(fits.get(queue(), picture, 6, 3, 1, [] { return std::shared_ptr<TextureHolder>(); }), nullptr);
    EXPECT_THROW(fits.get(queue(), picture, 6, 3, 1,
                          []() -> std::shared_ptr<TextureHolder> { throw texture::memory_exception("full"); }),
                 texture::memory_exception);
    EXPECT_EQ(fits.size(), 4u);

    // Bounded: the fit used longest ago goes first.
    EXPECT_EQ(fits.get(queue(), picture, 4, 2, 1, make(4, 2)), half);
    fits.get(queue(), picture, 8, 4, 1, make(8, 4));
    EXPECT_EQ(fits.size(), overlay::fit_cache::max_fits);
    EXPECT_EQ(fits.get(queue(), picture, 4, 2, 1, make(4, 2)), half);
    EXPECT_EQ(made, 5);
}

// The texture storage override takes part in both keys: image and buffer give distinct pictures
// and fits, and going back to image finds the first ones again.
TEST_F(OverlayImageCache, PicturesAndFitsAreKeptPerTextureStorage) {
    const auto bytes = small_png(90);
    test_cache cache({entry(0, bytes)});
    overlay::fit_cache fits;
    const auto fit = [&](const std::shared_ptr<TextureHolder>& picture) {
        return fits.get(queue(), picture, 2, 1, 0, [&] { return TextureHolder::Make(queue(), test::desc_2d(2, 1)); });
    };
    std::shared_ptr<TextureHolder> pictures[2], fitted[2];
    for (const auto storage : {TextureStorage::image, TextureStorage::buffer}) {
        set_texture_storage_override(storage);
        // The storage value serves as the array index; image must sit at index 0, as the later
        // check under image against pictures[0] shows.
        const auto s = static_cast<std::size_t>(storage);
        pictures[s] = cache.get_image(queue());
        ASSERT_NE(pictures[s], nullptr);
        // Both fits are asked for pictures[0], so only the storage override differs between the
        // two fit keys.
        fitted[s] = fit(pictures[0]);
    }
    set_texture_storage_override(TextureStorage::image);
    EXPECT_EQ(cache.get_image(queue()), pictures[0]);
    EXPECT_EQ(fit(pictures[0]), fitted[0]);
    // Clearing the override leaves the default storage for later tests.
    set_texture_storage_override(std::nullopt);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(fitted[0], fitted[1]);
    EXPECT_EQ(cache.size(), 2u);
}

// Widths up to 1024 map to 0, up to 4096 to 1 and up to 8192 to 2; a null texture maps to 0.
TEST(OverlayResolutionIndex, WidthClasses) {
    struct width_case {
        std::size_t width;
        int index;
    };
    void* queue = test::shared_queue();
    ASSERT_NE(queue, nullptr);
    for (const auto c : {width_case{1, 0}, {1024, 0}, {1025, 1}, {4096, 1}, {4097, 2}, {8192, 2}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(overlay::overlay_resolution_index(TextureHolder::Make(queue, test::desc_2d(c.width, 1))), c.index);
    }
    EXPECT_EQ(overlay::overlay_resolution_index(nullptr), 0);
}

} // namespace
} // namespace korvell
