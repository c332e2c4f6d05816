/*
 * Tests the compute geometry and argument packing of `CommandEncoder` without a device.
 * `RecordingEncoder` overrides the byte-level `set` to keep a copy of each argument's bytes, keyed
 * by argument index. `as` reads those bytes back as a typed array. `expect_geometry` runs a table
 * of sizes through one of the `ComputeSize` factories and compares the grid, the block, the group
 * count and the dimension.
 */
#include "gpu/runtime/CommandEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace korvell {
namespace {

/// Records the bytes each argument index receives.
class RecordingEncoder final : public CommandEncoder {
public:
    using CommandEncoder::set;

    std::size_t get_work_group_size() const override { return work_group_size; }
    // Replaces whatever an earlier call stored at the same index, so only the last call per index
    // is checked.
    void set(const void* bytes, std::size_t length, std::uint32_t index) override {
        const auto* begin = static_cast<const unsigned char*>(bytes);
        arguments[index].assign(begin, begin + length);
    }
    // Memory and texture arguments are ignored here, so only byte images can be inspected.
    void set(const std::shared_ptr<MemoryHolder>&, std::uint32_t) override {}
    void set(const std::shared_ptr<TextureHolder>&, std::uint32_t) override {}

    template <typename T>
    std::vector<T> as(std::uint32_t index) const {
        // `at` throws if nothing was set at the index, which fails the test instead of reading an
        // empty entry.
        const auto& bytes = arguments.at(index);
        // Division truncates, so trailing bytes that do not fill a whole `T` are dropped.
        std::vector<T> values(bytes.size() / sizeof(T));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
        return values;
    }

    std::size_t work_group_size = 256;
    std::map<std::uint32_t, std::vector<unsigned char>> arguments;
};

struct geometry_case {
    const char* name;
    std::uint64_t work_group_size, width, height, depth;
    std::array<std::uint64_t, 3> grid, block;
    std::uint64_t threads_in_grid;
    unsigned dimension;
};

using geometry_function = CommandEncoder::ComputeSize (*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t);

// Each case is traced by name so a failing row identifies itself.
void expect_geometry(geometry_function geometry, std::initializer_list<geometry_case> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = geometry(c.work_group_size, c.width, c.height, c.depth);
        EXPECT_EQ(size.grid, c.grid);
        EXPECT_EQ(size.block, c.block);
        EXPECT_EQ(size.threads_in_grid, c.threads_in_grid);
        EXPECT_EQ(size.work_dimension(), c.dimension);
    }
}

// Expected values, worked: 256 gives a 16x16 block, and 1080 rounds up to 1088. The expected
// `threads_in_grid` is the group count, 120 × 68 = 8160. In the 3D row, a depth of 65 leaves it at
// 1, so depth does not enter that count.
TEST(ComputeSize, PadsTheGridToWholeWorkGroups) {
    expect_geometry(CommandEncoder::ComputeSize::For, {
        {"256 on full HD", 256, 1920, 1080, 1, {1920, 1088, 1}, {16, 16, 1}, 8160, 2},
        {"1024 on a row", 1024, 100, 1, 1, {128, 16, 1}, {64, 16, 1}, 2, 2},
        {"2048", 2048, 100, 100, 1, {128, 128, 1}, {64, 32, 1}, 8, 2},
        {"64", 64, 20, 5, 1, {32, 8, 1}, {16, 4, 1}, 4, 2},
        {"4096 (PoCL)", 4096, 3, 3, 1, {128, 32, 1}, {128, 32, 1}, 1, 2},
        {"3D grid keeps its depth", 256, 16, 16, 65, {16, 16, 65}, {16, 16, 1}, 1, 3},
        {"below 16 falls back to rows", 8, 20, 2, 1, {24, 2, 1}, {8, 1, 1}, 6, 2},
        {"a single row and group", 8, 5, 1, 1, {8, 1, 1}, {8, 1, 1}, 1, 1},
    });
}

// Blocks here are one row high and only the width is padded. For example, 1920 with a 256 block
// becomes 2048, and 8 × 1080 = 8640 groups are expected. A row narrower than the limit takes the
// row's own width as the block. An empty image expects a 1x1x1 block and zero groups.
TEST(ComputeSize, CpuDevicesRunRowsPaddedOnlyAlongX) {
    expect_geometry(CommandEncoder::ComputeSize::ForRows, {
        {"4096 (PoCL) on full HD", 4096, 1920, 1080, 1, {2048, 1080, 1}, {256, 1, 1}, 8640, 2},
        {"a row narrower than a group", 4096, 100, 7, 1, {100, 7, 1}, {100, 1, 1}, 7, 2},
        {"a kernel limited to 64", 64, 200, 3, 1, {256, 3, 1}, {64, 1, 1}, 12, 2},
        {"one row", 4096, 5, 1, 1, {5, 1, 1}, {5, 1, 1}, 1, 1},
        {"3D LUT", 4096, 65, 65, 65, {65, 65, 65}, {65, 1, 1}, 65, 3},
        {"nothing to run", 4096, 0, 0, 1, {0, 0, 1}, {1, 1, 1}, 0, 2},
    });
}

TEST(CommandEncoder, ComputeSizeUsesTheKernelWorkGroupSize) {
    RecordingEncoder encoder;
    encoder.work_group_size = 1024;
    // A 1024 work-group size on a 100x1 size must give the same 64x16 block as the `For` table
    // row, so the encoder's reported size is what gets used.
    const auto size = encoder.get_compute_size(CommandEncoder::Size{100, 1, 1});
    EXPECT_EQ(size.block, (std::array<std::uint64_t, 3>{64, 16, 1}));
    // An empty texture pointer is expected to give an all-zero grid rather than throw.
    EXPECT_EQ(encoder.get_compute_size(std::shared_ptr<TextureHolder>()).grid,
              (std::array<std::uint64_t, 3>{0, 0, 0}));
}

// Checks the in-memory layout each typed `set` sends. Three-component vectors, `bool3` and `int3v`
// are expected to occupy four 32-bit slots with a zero fourth. A `bool` is expected as one 32-bit
// int, and narrower integers keep their own width.
TEST(CommandEncoder, FixedSizeFormsPassTheirByteImages) {
    RecordingEncoder encoder;
    encoder.set(math::float3{1.0f, 2.0f, 3.0f}, 0);
    encoder.set(math::float4{1.0f, 2.0f, 3.0f, 4.0f}, 1);
    encoder.set(math::float2{5.0f, 6.0f}, 2);
    encoder.set(CommandEncoder::bool3{true, false, true}, 3);
    encoder.set(CommandEncoder::int3v{7, -8, 9}, 4);
    encoder.set(true, 5);
    encoder.set(std::uint32_t{42}, 6);
    encoder.set(std::int16_t{-2}, 7);
    encoder.set(std::uint8_t{200}, 8);
    CommandEncoder::float3x3 matrix;
    for (int i = 0; i < 9; ++i) matrix(i % 3, i / 3) = static_cast<float>(i); // column by column 0..8
    encoder.set(matrix, 9);
    encoder.set(CommandEncoder::float2v{1.5f, -1.5f}, 10);

    EXPECT_EQ(encoder.as<float>(0), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(encoder.as<float>(1), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(encoder.as<float>(2), (std::vector<float>{5, 6}));
    EXPECT_EQ(encoder.as<std::int32_t>(3), (std::vector<std::int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(encoder.as<std::int32_t>(4), (std::vector<std::int32_t>{7, -8, 9, 0}));
    EXPECT_EQ(encoder.as<std::int32_t>(5), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(encoder.as<std::uint32_t>(6), (std::vector<std::uint32_t>{42}));
    EXPECT_EQ(encoder.as<std::int16_t>(7), (std::vector<std::int16_t>{-2}));
    EXPECT_EQ(encoder.as<std::uint8_t>(8), (std::vector<std::uint8_t>{200}));
    // The 3x3 matrix is expected as exactly nine floats in column order, with no per-column
    // padding.
    EXPECT_EQ(encoder.as<float>(9), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(encoder.as<float>(10), (std::vector<float>{1.5f, -1.5f}));
}

} // namespace
} // namespace korvell
