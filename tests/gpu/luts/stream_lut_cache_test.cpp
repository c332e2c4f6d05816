/*
 * Checks stream_lut_cache, which builds a 3D LUT from a colour space's forward part (direction 0)
 * or inverse part (direction 1). It stores the LUT under a key of queue, id, direction, type,
 * flags and bases, and hands the same shared pointer back on later calls. A disabled part, or any
 * other direction, gives a one-entry LUT that reads zero. Unusable data gives a null pointer and
 * stores nothing, so corrected data under the same key still loads. Concurrent calls for one key
 * end up sharing a single entry.
 */
#include "gpu/luts/stream_lut_cache.h"

#include "gpu/luts/CLut.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/gpu/ClutTestSupport.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace korvell {
namespace {

using test::download;
using test::GpuTest;

// Copies the floats into a new shared array, so each part owns its data apart from the test's
// vector.
std::shared_ptr<const float[]> share(const std::vector<float>& data) {
    std::shared_ptr<float[]> copy(new float[data.size()]);
    std::copy(data.begin(), data.end(), copy.get());
    return copy;
}

// Channels default to 4, matching the four floats per texel of the downloaded textures.
KRVL_LutParameters lut_part(std::uint32_t size, const std::vector<float>& data, std::uint32_t channels = 4) {
    KRVL_LutParameters part;
    part.enabled = 1;
    part.size = size;
    part.channels = channels;
    part.data = share(data);
    // The length is a count of floats, not of bytes or entries.
    part.length = data.size();
    return part;
}

/// A colour space with a 3-entry forward LUT of the linear look and a 2-entry inverse LUT.
SpaceDescriptor space_with_luts(const std::string& id) {
    SpaceDescriptor space;
    space.id = id;
    space.name = id;
    space.transform_lut.is_identity = 0;
    space.transform_lut.forward = lut_part(3, test::cube_data(3));
    space.transform_lut.inverse = lut_part(2, test::cube_data(2));
    return space;
}

class StreamLutCacheTest : public GpuTest {};

TEST_F(StreamLutCacheTest, LoadsTheDirectionsPartOnceAndSharesIt) {
    stream_lut_cache cache;
    const SpaceDescriptor space = space_with_luts("forward_and_inverse");
    const auto forward = cache.get_lut(queue(), space, 0);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->get_lut_type(), CLut::Type::lut_3d);
    EXPECT_EQ(forward->get_lut_size(), 3u);
    EXPECT_EQ(download(forward->get_texture()), test::cube_data(3));

    const auto inverse = cache.get_lut(queue(), space, 1);
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->get_lut_size(), 2u);
    EXPECT_EQ(download(inverse->get_texture()), test::cube_data(2));

    // Same queue, id, direction, type, flags and bases: the stored LUT, whatever the data now says.
    SpaceDescriptor changed = space;
    changed.transform_lut.forward = lut_part(2, test::cube_data(2));
    changed.name = "another caption";
    // Because the data and the name are outside the key, the changed size-2 forward part is
    // ignored and the stored size-3 LUT comes back.
    EXPECT_EQ(cache.get_lut(queue(), changed, 0), forward);
    // The two entries are the forward LUT and the inverse LUT.
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(StreamLutCacheTest, KeyFieldsSeparateLuts) {
    stream_lut_cache cache;
    const SpaceDescriptor base = space_with_luts("keyed");
    const auto first = cache.get_lut(queue(), base, 0);
    ASSERT_NE(first, nullptr);
    struct variant {
        const char* name;
        void (*change)(SpaceDescriptor&);
    };
    // Each variant changes exactly one key field from base, so a distinct LUT shows that this
    // field alone is part of the key.
    const variant variants[] = {
        {"id", [](SpaceDescriptor& s) { s.id = "other"; }},
        {"type", [](SpaceDescriptor& s) { s.type = KRVL_Camera; }},
        {"expandable", [](SpaceDescriptor& s) { s.expandable = 1; }},
        {"log switch", [](SpaceDescriptor& s) { s.transform_func.cs_params.log.enabled = 1; }},
        {"gamma switch", [](SpaceDescriptor& s) { s.transform_func.cs_params.gamma.enabled = 1; }},
        {"log base", [](SpaceDescriptor& s) { s.transform_func.cs_params.log.base = 10.0f; }},
        {"gamma base", [](SpaceDescriptor& s) { s.transform_func.cs_params.gamma.base = 0.45f; }},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        SpaceDescriptor space = base;
        v.change(space);
        const auto lut = cache.get_lut(queue(), space, 0);
        ASSERT_NE(lut, nullptr);
        EXPECT_NE(lut, first);
        // Repeating the call returns the newly stored LUT, not another new one.
        EXPECT_EQ(cache.get_lut(queue(), space, 0), lut);
    }
    // Bases beyond the key's range are keys too: they share one LUT instead of an undefined
    // conversion, and never the LUT of an ordinary base.
    for (const float huge : {1e30f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(huge);
        SpaceDescriptor space = base;
        space.transform_func.cs_params.log.base = huge;
        space.transform_func.cs_params.gamma.base = huge;
        const auto lut = cache.get_lut(queue(), space, 0);
        ASSERT_NE(lut, nullptr);
        EXPECT_NE(lut, first);
        // 3e38 is also beyond the range, so it must land on the same entry as 1e30 and infinity
        // did.
        space.transform_func.cs_params.log.base = 3e38f;
        space.transform_func.cs_params.gamma.base = 3e38f;
        EXPECT_EQ(cache.get_lut(queue(), space, 0), lut);
    }
    SpaceDescriptor close_base = base;
    close_base.transform_func.cs_params.gamma.base = 0.001f; // 0.1 truncates to 0 like 0
    EXPECT_EQ(cache.get_lut(queue(), close_base, 0), first) << "bases are compared in hundredths";

    // A second queue of the device gets its own LUT on its own queue.
    auto& devices = gpu_device_cache_instance();
    // A second command queue on the default device list's first device.
    void* other_queue = devices.get_command_queue(get_device_id(devices.get_default_device_list().front()));
    ASSERT_NE(other_queue, nullptr);
    ASSERT_NE(other_queue, queue());
    const auto other = cache.get_lut(other_queue, base, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->get_texture()->get_command_queue(), other_queue);
    // The queue is released by hand because the cache's LUT was made on it.
    devices.release_command_queue(other_queue);
}

TEST_F(StreamLutCacheTest, DisabledPartsAndOtherDirectionsReadTheZeroTexel) {
    stream_lut_cache cache;
    SpaceDescriptor space = space_with_luts("disabled");
    space.transform_lut.forward.enabled = 0;
    // Direction 0 has its part disabled, while 2 and -1 are neither forward nor inverse; all three
    // give the zero LUT.
    for (const int direction : {0, 2, -1}) {
        SCOPED_TRACE(direction);
        const auto lut = cache.get_lut(queue(), space, direction);
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(lut->get_lut_size(), 1u);
        EXPECT_EQ(lut->get_texture()->get_type(), TextureDesc::Type::texture_3d);
        // The single texel is four floats, all zero.
        EXPECT_EQ(download(lut->get_texture()), std::vector<float>(4, 0.0f));
    }
    // A default-constructed descriptor also yields a one-entry LUT for the inverse direction
    // instead of a null pointer.
    const SpaceDescriptor plain;
    const auto lut = cache.get_lut(queue(), plain, 1);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->get_lut_size(), 1u);
}

TEST_F(StreamLutCacheTest, UnusableDataGivesNoLutAndIsNotStored) {
    stream_lut_cache cache;
    struct bad_case {
        const char* name;
        KRVL_LutParameters part;
    };
    const bad_case cases[] = {
        {"three channels", lut_part(2, test::cube_data(2), 3)},
        {"size 0", lut_part(0, test::cube_data(2))},
        {"no data", [] {
             auto p = lut_part(2, test::cube_data(2));
             p.data = nullptr;
             return p;
         }()},
        {"fewer floats than the cube needs", lut_part(3, test::cube_data(2))},
        {"length counts only the given floats", [] {
             auto p = lut_part(2, test::cube_data(2));
             // The data has all 32 floats, but the length claims 31, one fewer than a size-2 cube
             // needs.
             p.length = 2 * 2 * 2 * 4 - 1;
             return p;
         }()},
        // The length claims the whole cube, so the device's limit is what refuses it.
        {"beyond the device's 3D images", [] {
             auto p = lut_part(100000, test::cube_data(2));
             // 100000³ x 4 = 4e15, which still fits in 64 bits, so only the device's 3D image
             // limit can refuse this part.
             p.length = std::uint64_t{100000} * 100000 * 100000 * 4;
             return p;
         }()},
        {"a size whose cube overflows 64 bits", [] {
             // 0xffffffff cubed, times 4, does not fit in 64 bits, so the float count must be
             // checked for overflow rather than compared after it wraps.
             auto p = lut_part(0xffffffffu, test::cube_data(2));
             p.length = std::numeric_limits<std::uint64_t>::max();
             return p;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpaceDescriptor space = space_with_luts("bad");
        space.transform_lut.forward = c.part;
        EXPECT_EQ(cache.get_lut(queue(), space, 0), nullptr);
        // After each refused case the cache must still be empty, so no null pointer is remembered
        // under the key.
        EXPECT_EQ(cache.size(), 0u);
    }
    // Fixed data under the same key loads now.
    const auto good = cache.get_lut(queue(), space_with_luts("bad"), 0);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->get_lut_size(), 3u);
}

TEST_F(StreamLutCacheTest, ConcurrentRequestsShareOneLut) {
    stream_lut_cache cache;
    const SpaceDescriptor space = space_with_luts("concurrent");
    // Eight threads each ask for the same key at once; every result must be the same pointer, and
    // only one entry may be stored.
    std::vector<std::shared_ptr<CLut>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = cache.get_lut(queue(), space, 0); });
    for (auto& thread : threads) thread.join();
    ASSERT_NE(results[0], nullptr);
    for (const auto& result : results) EXPECT_EQ(result, results[0]);
    EXPECT_EQ(cache.size(), 1u);
    // stream_lut_cache_instance returns the same object on every call.
    EXPECT_EQ(&stream_lut_cache_instance(), &stream_lut_cache_instance());
}

} // namespace
} // namespace korvell
