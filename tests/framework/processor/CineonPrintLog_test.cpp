/*
 * Checks the Cineon print log space descriptor: its id, name and type, that it is not expandable
 * and has no transform function, and that its forward and inverse LUTs are the input LUTs for the
 * Cineon log pair, each a full four-channel cube. A second test checks that first calls made at
 * the same time from several threads all get the one shared object.
 */
#include "framework/processor/CineonPrintLog.h"

#include "framework/processor/InputLuts.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace korvell {
namespace {

using processor::cineon_print_log_descriptor;

TEST(CineonPrintLog, IsTheCineonLogPairUnderItsOwnId) {
    const SpaceDescriptor& space = cineon_print_log_descriptor();
    EXPECT_EQ(space.id, "cineon_print_log");
    EXPECT_EQ(space.name, "Cineon Film Log");
    EXPECT_EQ(space.type, KRVL_ColorSpace);
    EXPECT_EQ(space.expandable, 0u);
    EXPECT_EQ(space.transform_func, KRVL_StreamSpace_TransformFunc{});
    EXPECT_EQ(space.transform_lut.is_identity, 0u);
    EXPECT_EQ(space.transform_lut.forward, processor::input_lut(processor::InputLut::cineon_log_forward));
    EXPECT_EQ(space.transform_lut.inverse, processor::input_lut(processor::InputLut::cineon_log_inverse));
    // Both directions carry a whole 65^3 cube.
    for (const auto* lut : {&space.transform_lut.forward, &space.transform_lut.inverse}) {
        EXPECT_EQ(lut->enabled, 1u);
        EXPECT_EQ(lut->size, 65u);
        EXPECT_EQ(lut->channels, 4u);
        // Length counts every float of the cube: 65 * 65 * 65 = 274625 entries, times 4 channels
        // gives 1098500.
        EXPECT_EQ(lut->length, 65u * 65u * 65u * 4u);
    }
}

TEST(CineonPrintLog, IsOneObjectForEveryThread) {
    std::vector<const SpaceDescriptor*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &cineon_print_log_descriptor(); });
    for (auto& t : threads) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, &cineon_print_log_descriptor());
}

} // namespace
} // namespace korvell
