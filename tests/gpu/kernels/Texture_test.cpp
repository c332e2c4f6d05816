// The texture layer (gpu/kernels/texture.h) in both storages: its place in the embedded text,
// reads with every sampler kind against OpenCL's addressing and filtering formulas computed here,
// the buffer form against the image form, storage formats, LUT corners and read-write textures.
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/gpu/HostSampling.h"
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#ifndef KORVELL_TEXTURE_LAYER_FILE
#error "KORVELL_TEXTURE_LAYER_FILE must name gpu/kernels/texture.h"
#endif

namespace korvell {
namespace {

using test::HostTexture;
using test::rgba;
namespace sample = test::sample;

// This is the suite's own device source, built once per storage. Every read goes through the
// layer's names (sample_image, read_image, read_lanes_at and so on), so the same text exercises
// both the image and the buffer form. Host code finds each kernel by its name string. In
// test_lanes_at, a lane whose pair read disagrees with read_lanes_at gets NaN in next, and the
// host's exact comparison then fails for that lane.
constexpr const char* suite_kernels = R"CL(
// Every sampler kind, in the order of sampler_kinds() below: filter, then coordinates, then address.
#define TEST_SAMPLE_ROW(t, c, o, base, filter, coords)                                               \
    o[base + 0] = sample_image(t, c, filter | coords | KRVL_SAMPLE_ADDRESS_NONE);                  \
    o[base + 1] = sample_image(t, c, filter | coords | KRVL_SAMPLE_CLAMP_TO_EDGE);                 \
    o[base + 2] = sample_image(t, c, filter | coords | KRVL_SAMPLE_CLAMP);                         \
    o[base + 3] = sample_image(t, c, filter | coords | KRVL_SAMPLE_REPEAT);                        \
    o[base + 4] = sample_image(t, c, filter | coords | KRVL_SAMPLE_MIRRORED_REPEAT);
#define TEST_SAMPLE_ALL(t, c, o)                                                                   \
    TEST_SAMPLE_ROW(t, c, o, 0, KRVL_SAMPLE_NEAREST, KRVL_SAMPLE_PIXEL)                            \
    TEST_SAMPLE_ROW(t, c, o, 5, KRVL_SAMPLE_NEAREST, KRVL_SAMPLE_NORMALIZED)                       \
    TEST_SAMPLE_ROW(t, c, o, 10, KRVL_SAMPLE_LINEAR, KRVL_SAMPLE_PIXEL)                            \
    TEST_SAMPLE_ROW(t, c, o, 15, KRVL_SAMPLE_LINEAR, KRVL_SAMPLE_NORMALIZED)
// Each coordinate gives the 20 kinds, then the default reads: linear at the coordinates and
// nearest at their floor.
#define TEST_SAMPLE_KERNEL(name, texture, components, to_int)                                      \
    __kernel void name(texture t, __global const float4* c, __global float4* out) {                \
        const size_t i = get_global_id(0);                                                         \
        __global float4* o = out + i * 22;                                                         \
        TEST_SAMPLE_ALL(t, c[i].components, o)                                                     \
        o[20] = read_image(t, c[i].components);                                                    \
        o[21] = read_image(t, to_int(floor(c[i].components)));                                     \
    }
TEST_SAMPLE_KERNEL(test_sample1d, read_texture1d, x, convert_int)
TEST_SAMPLE_KERNEL(test_sample2d, read_texture2d, xy, convert_int2)
TEST_SAMPLE_KERNEL(test_sample3d, read_texture3d, xyz, convert_int3)
__kernel void test_write2d(write_texture2d t, __global const float4* colours, __global const int2* at) {
    const size_t i = get_global_id(0);
    write_image(t, colours[i], at[i]);
}
__kernel void test_read2d(read_texture2d t, __global float4* out) {
    const int i = get_global_id(0);
    out[i] = read_image(t, (int2)(i % texture_width(t), i / texture_width(t)));
}
__kernel void test_lut(read_texture3d lut, __global const float4* rgb, __global float4* out) {
    const size_t i = get_global_id(0);
    out[i] = (float4)(clut_3d_lookup(lut, rgb[i].xyz), read_image(lut, rgb[i]).w);
}
__kernel void test_sizes(read_texture1d a, read_texture2d b, read_texture3d c, __global int* out) {
    out[0] = texture_width(a);
    out[1] = texture_width(b);
    out[2] = texture_height(b);
    out[3] = texture_width(c);
    out[4] = texture_height(c);
    out[5] = texture_depth(c);
}
// Work item i reads its lanes at columns first[i] + step[i] * lane on row i % 5 - 1, and at
// columns first[i] + lane through read_lanes: KRVL_LANES texels each, one after the other.
__kernel void test_lanes_at(read_texture2d t, __global const int* first, __global const int* step,
                            __global float4* at, __global float4* run, __global float4* next) {
    const int i = get_global_id(0);
    const int y = i % 5 - 1;
    const krvl_int_lanes x = first[i] + step[i] * convert_int_lanes(krvl_lane_index());
    const krvl_lanes4 c = read_lanes_at(t, x, y);
    const krvl_lanes4 r = read_lanes(t, (int2)(first[i], y));
    krvl_lanes4 pair_at, pair_next;
    read_lanes_pair(t, x, y, &pair_at, &pair_next);
    for (int k = 0; k < KRVL_LANES; ++k) {
        at[i * KRVL_LANES + k] = lane_texel(c, k);
        run[i * KRVL_LANES + k] = lane_texel(r, k);
        // The pair's first set is read_lanes_at's own.
        next[i * KRVL_LANES + k] = all(lane_texel(pair_at, k) == lane_texel(c, k)) ? lane_texel(pair_next, k)
                                                                                    : (float4)(NAN);
    }
}
__kernel void test_increment2d(read_write_texture2d t) {
    const int2 p = (int2)(get_global_id(0), get_global_id(1));
    write_image(t, read_image(t, p) + 1.0f, p);
}
__kernel void test_increment3d(read_write_texture3d t) {
    const int3 p = (int3)(get_global_id(0), get_global_id(1), get_global_id(2));
    write_image(t, read_image(t, p) + 1.0f, p);
}
)CL";

// Index 0 is image and 1 is buffer. The reads[s] and stored[s] arrays in the tests follow this
// order.
constexpr TextureStorage storages[] = {TextureStorage::image, TextureStorage::buffer};

const char* storage_name(TextureStorage storage) { return storage == TextureStorage::image ? "image" : "buffer"; }

/// The kinds in the order of the test kernels' outputs.
std::vector<int> sampler_kinds() {
    // Nearest before linear, pixel before normalised, then the five address modes, for 20 kinds.
    // This order must match TEST_SAMPLE_ALL, because reads are matched to kinds only by position.
    std::vector<int> kinds;
    for (const int filter : {sample::nearest, sample::linear})
        for (const int coords : {sample::pixel, sample::normalized})
            for (const int address : {sample::address_none, sample::clamp_to_edge, sample::clamp, sample::repeat,
                                      sample::mirrored_repeat})
                kinds.push_back(filter | coords | address);
    return kinds;
}

// Bits 0x30 hold the filter and the normalised flag picks the coordinates. (kind & 0xE) / 2
// indexes the address names, so the address codes must be the even values 0 to 8 in the array's
// order.
std::string kind_name(int kind) {
    static const char* const addresses[] = {"none", "clamp_to_edge", "clamp", "repeat", "mirrored_repeat"};
    return std::string((kind & 0x30) == sample::linear ? "linear " : "nearest ") +
           ((kind & sample::normalized) ? "normalised " : "pixel ") + addresses[(kind & 0xE) / 2];
}

/// Texels in [0, 1] that differ from every neighbour on every channel.
HostTexture host_texture(int width, int height, int depth) {
    // Texels are stored x fastest, then y, then z, as (x+1)/8, (y+1)/8, (z+1)/8 and
    // (x+3y+7z+1)/64. For example, texel (2, 1, 0) is (0.375, 0.25, 0.125, 6/64). All of these are
    // multiples of 1/64, so float16 holds them exactly at the sizes used here.
    HostTexture texture{width, height, depth, {}};
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texture.pixels.insert(texture.pixels.end(),
                                      {static_cast<float>(x + 1) / 8.0f, static_cast<float>(y + 1) / 8.0f,
                                       static_cast<float>(z + 1) / 8.0f,
                                       static_cast<float>(x + 3 * y + 7 * z + 1) / 64.0f});
    return texture;
}

// Unused extents are passed as 1. The dimension count alone chooses between the 1D, 2D and 3D
// types.
TextureDesc texture_desc(int width, int height, int depth, int dimensions,
                         TextureDesc::PixelFormat format = TextureDesc::PixelFormat::float32) {
    TextureDesc desc;
    desc.width = static_cast<std::uint64_t>(width);
    desc.height = static_cast<std::uint64_t>(height);
    desc.depth = static_cast<std::uint64_t>(depth);
    desc.pixel_format = format;
    desc.type = dimensions == 1   ? TextureDesc::Type::texture_1d
                : dimensions == 2 ? TextureDesc::Type::texture_2d
                                  : TextureDesc::Type::texture_3d;
    return desc;
}

/// Half-float bits of a float, rounded to nearest even, computed here.
std::uint16_t host_half(float value) {
    // Converts on the host so device writes can be checked bit for bit. The nearbyint calls round
    // to nearest even under the default rounding mode.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    // Any NaN becomes a quiet half NaN and keeps its sign.
    if (magnitude > 0x7F800000u) return static_cast<std::uint16_t>(sign | 0x7E00u);
    const float a = std::bit_cast<float>(magnitude);
    // The largest half is 65504, and 65520 lies exactly halfway to the next step. The tie rounds
    // up to infinity, while 65519.99 still rounds down.
    if (a >= 65520.0f) return static_cast<std::uint16_t>(sign | 0x7C00u);
    // Below 2^-14 the result is subnormal, counted in units of 2^-24. For example, 0x1.8p-24 is
    // 1.5 units and rounds to 2, and 0x1.0p-25 is 0.5 units and rounds to 0. A value just below
    // 2^-14 that rounds to 1024 units correctly yields the smallest normal bits.
    if (a < 0x1.0p-14f) return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(std::nearbyint(a * 0x1.0p24f)));
    int exponent = 0;
    const float mantissa = std::frexp(a, &exponent); // a = mantissa x 2^exponent, mantissa in [0.5, 1)
    const auto rounded = static_cast<std::uint32_t>(std::nearbyint(mantissa * 2048.0f)); // 11 bits
    // Adding the 11-bit mantissa minus its implicit 1024 lets a mantissa that rounds up to 2048
    // carry into the exponent. For example, 1.0 gives mantissa 0.5 and exponent 1, so (15 << 10) +
    // 0 = 0x3C00. 1 + 2^-11 gives 1024.5, which ties to 1024.
    const std::uint32_t half = (static_cast<std::uint32_t>(exponent + 14) << 10) + (rounded - 1024u);
    return static_cast<std::uint16_t>(sign | half);
}

// The base class builds test_kernels for its own storage_. This fixture adds a second program for
// the other storage, so that every case can run and compare both.
class TextureLayerTest : public test::DeviceProgramTest<TextureLayerTest> {
public:
    static constexpr const char* test_kernels = suite_kernels;

protected:
    // If the environment forces one storage, the whole suite is skipped, because a run without
    // that variable already covers both storages.
    void SetUp() override {
        // Every case runs both storages itself; the second run of the program would repeat it.
        if (const char* forced = std::getenv(texture_storage_variable); forced && *forced)
            GTEST_SKIP() << "both storages are checked in the run without " << texture_storage_variable;
        DeviceProgramTest::SetUp();
        // other_program_ is static, so only the first test to reach this point builds it. Every
        // later test reuses it until TearDownTestSuite.
        if (!other_program_) {
            // A program that did not build is never run: its reads would be compared as pixels.
            const TextureStorage other =
                storage_ == TextureStorage::buffer ? TextureStorage::image : TextureStorage::buffer;
            cl_int status = CL_SUCCESS;
            cl_program built = build(other, status);
            // A handle from a failed build is released before the assertion leaves SetUp. A
            // program that failed to build is never stored.
            if (status != CL_SUCCESS && built) clReleaseProgram(built);
            ASSERT_EQ(status, CL_SUCCESS) << storage_name(other) << " storage:\n" << build_log_;
            other_program_ = built;
        }
    }
    // The second program is released and cleared before the base tears down its own state.
    static void TearDownTestSuite() {
        if (other_program_) clReleaseProgram(other_program_);
        other_program_ = nullptr;
        DeviceProgramTest::TearDownTestSuite();
    }

    /// The suite's program built for `storage`.
    static cl_program program(TextureStorage storage) { return storage == storage_ ? program_ : other_program_; }

    /// A texture stored as `storage`, from float texels when given.
    std::shared_ptr<TextureHolder> make(TextureStorage storage, const TextureDesc& desc, const float* texels = nullptr) {
        // The override is set only around this one creation and is then reset, so textures made
        // elsewhere keep the default storage.
        set_texture_storage_override(storage);
        auto texture = TextureHolder::Make(queue(), desc, texels);
        set_texture_storage_override(std::nullopt);
        return texture;
    }

    /// Runs test_sample<dimensions>d over the coordinates: 22 reads per coordinate.
    std::vector<rgba> sample_all(TextureStorage storage, const HostTexture& host, int dimensions,
                                 const std::vector<std::array<float, 4>>& coordinates) {
        const auto texture = make(storage, texture_desc(host.width, host.height, host.depth, dimensions),
                                  host.pixels.data());
        cl_mem memory = static_cast<cl_mem>(texture->get_memory());
        // 16 bytes per float4 coordinate. The output holds 22 float4 reads per coordinate.
        cl_mem in = buffer(coordinates.data(), coordinates.size() * 16);
        cl_mem out = buffer(nullptr, coordinates.size() * 22 * 16);
        const std::string name = "test_sample" + std::to_string(dimensions) + "d";
        run(program(storage), name.c_str(), coordinates.size(),
            {{sizeof(cl_mem), &memory}, {sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
        const auto values = read<float>(out, coordinates.size() * 22 * 4);
        std::vector<rgba> reads(coordinates.size() * 22);
        // The results are four floats per read, copied in order into one rgba per read.
        std::memcpy(reads.data(), values.data(), values.size() * sizeof(float));
        return reads;
    }

    /// Checks every sampler kind against the host formulas in both storages, and the storages
    /// against each other.
    void expect_formulas(const HostTexture& host, int dimensions, const std::vector<std::array<float, 4>>& coordinates) {
        const auto kinds = sampler_kinds();
        std::vector<rgba> reads[2];
        for (int s = 0; s < 2; ++s) reads[s] = sample_all(storages[s], host, dimensions, coordinates);
        const int sizes[3] = {host.width, host.height, host.depth};
        for (std::size_t i = 0; i < coordinates.size(); ++i) {
            const auto& c = coordinates[i];
            SCOPED_TRACE("coordinates " + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]));
            // There are 22 columns per coordinate. The 20 sampler kinds come first. Column 20 is
            // the default float read, checked as linear, normalised and mirrored_repeat. Column 21
            // is the integer read at the floored coordinates, checked as nearest, pixel and
            // clamp_to_edge.
            for (std::size_t k = 0; k < kinds.size() + 2; ++k) {
                const int kind = k < kinds.size() ? kinds[k]
                                 : k == kinds.size() ? sample::linear | sample::normalized | sample::mirrored_repeat
                                                     : sample::nearest | sample::pixel | sample::clamp_to_edge;
                SCOPED_TRACE(k < kinds.size() ? kind_name(kind) : k == kinds.size() ? "default linear read" : "integer read");
                // Without addressing, a read that reaches outside the texture has no defined result:
                // a nearest read at a coordinate outside, a linear one whose taps are.
                bool inside = true;
                for (int d = 0; d < dimensions; ++d) {
                    const float n = static_cast<float>(sizes[d]);
                    const float u = (kind & sample::normalized) ? c[static_cast<std::size_t>(d)] * n : c[static_cast<std::size_t>(d)];
                    inside = inside && ((kind & 0x30) == sample::linear ? u >= 0.5f && u <= n - 0.5f : u >= 0.0f && u < n);
                }
                // Only the address_none reads are skipped when outside. Every other addressing
                // mode is compared everywhere.
                if ((kind & 0xE) == sample::address_none && !inside) continue;
                const rgba expected = k == kinds.size() + 1
                                          ? host.sample(std::floor(c[0]), std::floor(c[1]), std::floor(c[2]), dimensions, kind)
                                          : host.sample(c[0], c[1], c[2], dimensions, kind);
                // Nearest reads must match exactly. Linear reads are allowed 1e-6 for the order of
                // the tap arithmetic.
                const float tolerance = (kind & 0x30) == sample::linear ? 1e-6f : 0.0f;
                for (int s = 0; s < 2; ++s) {
                    SCOPED_TRACE(storage_name(storages[s]));
                    const rgba& actual = reads[s][i * 22 + k];
                    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(actual[ch], expected[ch], tolerance) << "channel " << ch;
                }
                // Besides the formulas, the image and buffer reads must agree with each other to
                // the same tolerance.
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_NEAR(reads[0][i * 22 + k][ch], reads[1][i * 22 + k][ch], tolerance) << "storages, channel " << ch;
            }
        }
    }

    static inline cl_program other_program_ = nullptr;
};

// Reads the whole file as bytes. A path that cannot be opened yields an empty string, which the
// test's first assertion catches.
std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(TextureLayerTest, EmbeddedTextHasTheLayerFirstAndNoImageAccessElsewhere) {
    std::string source;
    load_embedded_kernel_source(source);
    const std::string layer = read_text(KORVELL_TEXTURE_LAYER_FILE);
    ASSERT_FALSE(layer.empty());
    // The layer's text must open the embedded source byte for byte. Everything after it is treated
    // as the unit.
    ASSERT_EQ(source.compare(0, layer.size(), layer), 0) << "the layer, as written, starts the text";
    const std::string unit = source.substr(layer.size());
    // The unit must begin with a line marker, "# ", right after the layer.
    EXPECT_EQ(unit.rfind("# ", 0), 0u) << "the preprocessed unit, from its first line marker, follows at once";
    // Built-in image access, image and sampler types, and the storage switch belong to the layer.
    const std::regex forbidden(
        R"(\b(read_image[a-z]\w*|write_image[a-z]\w*|get_image_\w+|image[123]d(_array|_buffer)?_t|sampler_t|CLK_\w+|__read_only|__write_only|__read_write|read_only|write_only|KORVELL_TEXTURE_BUFFERS)\b)");
    std::smatch match;
    std::string rest = unit;
    std::vector<std::string> found;
    while (std::regex_search(rest, match, forbidden)) {
        // This finds the start of the line containing the match, measured in unit. When the match
        // is on the first line, rfind gives npos, and npos + 1 wraps to 0, which is that line's
        // start.
        const auto line_start = unit.rfind('\n', unit.size() - rest.size() + static_cast<std::size_t>(match.position()));
        found.push_back(match.str() + " in: " +
                        unit.substr(line_start + 1, unit.find('\n', line_start + 1) - line_start - 1));
        rest = match.suffix();
    }
    // The streamed message, including found.front(), is evaluated only when the check fails, and
    // then found is non-empty.
    EXPECT_TRUE(found.empty()) << found.size() << " uses, the first: " << found.front();
    // The layer's own names stay for the device's compiler to expand.
    EXPECT_NE(unit.find("read_texture2d source"), std::string::npos);
    EXPECT_NE(unit.find("texture_width("), std::string::npos);
}

TEST_F(TextureLayerTest, OneDimensionalSamplersFollowTheFormulas) {
    const std::vector<std::array<float, 4>> coordinates = {
        {-1.3f}, {-0.2f}, {0.0f}, {0.1f}, {0.37f}, {0.5f}, {0.99f}, {1.0f}, {1.25f}, {2.6f}, {3.5f}, {4.75f}, {5.0f}, {7.2f}};
    for (const int width : {5, 1}) {
        SCOPED_TRACE("width " + std::to_string(width));
        expect_formulas(host_texture(width, 1, 1), 1, coordinates);
    }
}

TEST_F(TextureLayerTest, TwoDimensionalSamplersFollowTheFormulas) {
    const float values[] = {-1.3f, -0.2f, 0.0f, 0.1f, 0.5f, 0.99f, 1.0f, 1.25f, 2.6f, 4.5f};
    std::vector<std::array<float, 4>> coordinates;
    for (std::size_t i = 0; i < std::size(values); ++i)
        for (std::size_t j = 0; j < std::size(values); j += 3) coordinates.push_back({values[i], values[j], 0.0f, 0.0f});
    for (const auto& [width, height] : {std::pair{5, 3}, std::pair{1, 1}, std::pair{1, 4}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        expect_formulas(host_texture(width, height, 1), 2, coordinates);
    }
}

TEST_F(TextureLayerTest, ThreeDimensionalSamplersFollowTheFormulas) {
    const std::vector<std::array<float, 4>> coordinates = {
        {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}, {-0.3f, 0.2f, 1.4f}, {0.9f, -1.1f, 0.6f},
        {2.3f, 1.7f, -0.45f}, {0.13f, 0.71f, 0.33f}, {3.5f, 1.5f, 1.2f}};
    // A 4 x 3 x 2 texture and a single texel, each read at points inside, on the corners and
    // outside along different axes.
    for (const auto& [width, height, depth] : {std::tuple{4, 3, 2}, std::tuple{1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " x " + std::to_string(depth));
        expect_formulas(host_texture(width, height, depth), 3, coordinates);
    }
}

TEST_F(TextureLayerTest, SizesOfEveryDimensionality) {
    for (const TextureStorage storage : storages) {
        SCOPED_TRACE(storage_name(storage));
        const auto one = make(storage, texture_desc(7, 1, 1, 1));
        const auto two = make(storage, texture_desc(5, 3, 1, 2));
        const auto three = make(storage, texture_desc(4, 3, 2, 3));
        cl_mem a = static_cast<cl_mem>(one->get_memory()), b = static_cast<cl_mem>(two->get_memory()),
               c = static_cast<cl_mem>(three->get_memory());
        cl_mem out = buffer(nullptr, 6 * sizeof(int));
        run(program(storage), "test_sizes", 1,
            {{sizeof(cl_mem), &a}, {sizeof(cl_mem), &b}, {sizeof(cl_mem), &c}, {sizeof(cl_mem), &out}});
        // Width of the 1D texture, width and height of the 2D texture, then width, height and
        // depth of the 3D texture.
        EXPECT_EQ(read<int>(out, 6), (std::vector<int>{7, 5, 3, 4, 3, 2}));
    }
}

TEST_F(TextureLayerTest, HalfFloatStorageRoundsToNearestEvenInBothStorages) {
    const float inf = INFINITY;
    // These values sit at the conversion's edges: the largest half, just below and at the infinity
    // tie, overflow, negative zero, the smallest subnormal and its ties, a tie to even at 1 +
    // 2^-11, a tie up at 1 + 1.5 * 2^-10, infinities, and 2^-30, which underflows to zero.
    const std::vector<float> values = {1.0f,           0.1f,           -3.3f,           65504.0f,
                                       65519.99f,      65520.0f,       1e6f,            -1e6f,
                                       -0.0f,          0x1.0p-24f,     0x1.0p-25f,      0x1.8p-24f,
                                       0x1.0p-15f,     0x1.ffcp-15f,   6.1e-5f,         1.0f + 0x1.0p-11f,
                                       1.0f + 0x1.8p-10f, inf,         -inf,            0x1.0p-30f};
    const int width = static_cast<int>(values.size());
    std::vector<std::array<float, 4>> colours;
    std::vector<std::array<int, 2>> at;
    for (int i = 0; i < width; ++i) {
        const float v = values[static_cast<std::size_t>(i)];
        // Each texel carries v, -v and v/2, so the sign and a halved value also go through the
        // conversion. Alpha is fixed at 0.25.
        colours.push_back({v, -v, v * 0.5f, 0.25f});
        at.push_back({i, 0});
    }
    std::vector<std::uint16_t> stored[2];
    std::vector<float> reads[2];
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(storage_name(storages[s]));
        const auto texture = make(storages[s], texture_desc(width, 1, 1, 2, TextureDesc::PixelFormat::float16));
        cl_mem memory = static_cast<cl_mem>(texture->get_memory());
        cl_mem in = buffer(colours.data(), colours.size() * 16);
        cl_mem positions = buffer(at.data(), at.size() * 8);
        run(program(storages[s]), "test_write2d", colours.size(),
            {{sizeof(cl_mem), &memory}, {sizeof(cl_mem), &in}, {sizeof(cl_mem), &positions}});
        stored[s].resize(static_cast<std::size_t>(width) * 4);
        // Four halves per texel, two bytes each. The check expects get_contents to return false.
        ASSERT_FALSE(texture->get_contents(stored[s].data(), stored[s].size() * 2));
        // The stored half bits are fed back as texel data in the storage's own format, so the read
        // kernel decodes exactly what the write produced.
        const auto readable = make(storages[s], texture_desc(width, 1, 1, 2, TextureDesc::PixelFormat::float16),
                                   reinterpret_cast<const float*>(stored[s].data()));
        cl_mem source = static_cast<cl_mem>(readable->get_memory());
        cl_mem out = buffer(nullptr, colours.size() * 16);
        run(program(storages[s]), "test_read2d", colours.size(), {{sizeof(cl_mem), &source}, {sizeof(cl_mem), &out}});
        reads[s] = read<float>(out, colours.size() * 4);
        for (std::size_t i = 0; i < colours.size() * 4; ++i) {
            const float v = colours[i / 4][i % 4];
            EXPECT_EQ(stored[s][i], host_half(v)) << "value " << v;
        }
    }
    // The two storages must store the same bits and read back the same bits. Comparing through
    // bit_cast also separates -0 and NaN payloads.
    EXPECT_EQ(stored[0], stored[1]);
    for (std::size_t i = 0; i < reads[0].size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(reads[0][i]), std::bit_cast<std::uint32_t>(reads[1][i])) << "read " << i;
}

TEST_F(TextureLayerTest, NormalisedIntegerStorageReadsAndWritesAlike) {
    // The values include both clamp directions, the exact halfway points 0.5/255 and 1.5/255, and
    // values between steps.
    const std::vector<float> values = {-0.5f, 0.0f, 0.2f, 0.5f / 255.0f, 1.5f / 255.0f, 0.5f, 0.999f, 1.0f, 1.7f, 0.33333f};
    for (const auto format : {TextureDesc::PixelFormat::uint8, TextureDesc::PixelFormat::uint16}) {
        SCOPED_TRACE(format == TextureDesc::PixelFormat::uint8 ? "uint8" : "uint16");
        const int width = static_cast<int>(values.size());
        std::vector<std::array<float, 4>> colours;
        std::vector<std::array<int, 2>> at;
        for (int i = 0; i < width; ++i) {
            const float v = values[static_cast<std::size_t>(i)];
            colours.push_back({v, 1.0f - v, v * 0.5f, 1.0f});
            at.push_back({i, 0});
        }
        const std::size_t bytes = static_cast<std::size_t>(width) * 4 * TextureDesc::bytes_per_component(format);
        std::vector<std::uint8_t> stored[2];
        std::vector<float> reads[2];
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(storage_name(storages[s]));
            const auto texture = make(storages[s], texture_desc(width, 1, 1, 2, format));
            cl_mem memory = static_cast<cl_mem>(texture->get_memory());
            cl_mem in = buffer(colours.data(), colours.size() * 16);
            cl_mem positions = buffer(at.data(), at.size() * 8);
            run(program(storages[s]), "test_write2d", colours.size(),
                {{sizeof(cl_mem), &memory}, {sizeof(cl_mem), &in}, {sizeof(cl_mem), &positions}});
            stored[s].resize(bytes);
            ASSERT_FALSE(texture->get_contents(stored[s].data(), bytes));
            const auto readable = make(storages[s], texture_desc(width, 1, 1, 2, format),
                                       reinterpret_cast<const float*>(stored[s].data()));
            cl_mem source = static_cast<cl_mem>(readable->get_memory());
            cl_mem out = buffer(nullptr, colours.size() * 16);
            run(program(storages[s]), "test_read2d", colours.size(), {{sizeof(cl_mem), &source}, {sizeof(cl_mem), &out}});
            reads[s] = read<float>(out, colours.size() * 4);
            const float scale = format == TextureDesc::PixelFormat::uint8 ? 255.0f : 65535.0f;
            for (std::size_t i = 0; i < colours.size() * 4; ++i) {
                const float v = std::clamp(colours[i / 4][i % 4], 0.0f, 1.0f);
                // Each read may differ from the clamped input by half a step of the format, plus
                // 1e-7 of float slack.
                EXPECT_NEAR(reads[s][i], v, 0.5f / scale + 1e-7f) << "value " << colours[i / 4][i % 4];
            }
        }
        EXPECT_EQ(stored[0], stored[1]);
        for (std::size_t i = 0; i < reads[0].size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(reads[0][i]), std::bit_cast<std::uint32_t>(reads[1][i])) << "read " << i;
    }
}

TEST_F(TextureLayerTest, LutCornersReadTheCornerEntries) {
    for (const int n : {2, 3, 17}) {
        SCOPED_TRACE("size " + std::to_string(n));
        // The entries are laid out red fastest, then green, then blue. Each entry is a non-linear
        // function of its grid position, so a read of the wrong corner would show.
        HostTexture lut{n, n, n, {}};
        const auto entry = [&](int r, int g, int b) -> rgba {
            const float fr = static_cast<float>(r) / static_cast<float>(n - 1), fg = static_cast<float>(g) / static_cast<float>(n - 1),
                        fb = static_cast<float>(b) / static_cast<float>(n - 1);
            return {fr * fr, std::sqrt(fg), 0.5f * (fr + fb), 0.75f};
        };
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    const rgba e = entry(r, g, b);
                    lut.pixels.insert(lut.pixels.end(), e.begin(), e.end());
                }
        std::vector<std::array<float, 4>> colours;
        // The bits of the corner number pick 0 or 1 for red, green and blue.
        for (int corner = 0; corner < 8; ++corner)
            colours.push_back({static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                               static_cast<float>((corner >> 2) & 1), 0.0f});
        colours.push_back({-0.5f, 1.5f, 2.0f, 0.0f}); // clamped onto a corner
        for (const TextureStorage storage : storages) {
            SCOPED_TRACE(storage_name(storage));
            const auto texture = make(storage, texture_desc(n, n, n, 3), lut.pixels.data());
            cl_mem memory = static_cast<cl_mem>(texture->get_memory());
            cl_mem in = buffer(colours.data(), colours.size() * 16);
            cl_mem out = buffer(nullptr, colours.size() * 16);
            run(program(storage), "test_lut", colours.size(),
                {{sizeof(cl_mem), &memory}, {sizeof(cl_mem), &in}, {sizeof(cl_mem), &out}});
            const auto values = read<float>(out, colours.size() * 4);
            for (std::size_t i = 0; i < colours.size(); ++i) {
                // The corner for an input of 1 or more is the last entry, and for anything lower
                // it is the first. This also gives the expected entry for the clamped ninth colour
                // (-0.5, 1.5, 2.0).
                const auto corner = [&](float v) { return v >= 1.0f ? n - 1 : 0; };
                const rgba expected = entry(corner(colours[i][0]), corner(colours[i][1]), corner(colours[i][2]));
                // Only RGB is compared. The alpha written from read_image is left unchecked.
                for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(values[i * 4 + static_cast<std::size_t>(ch)], expected[ch], 1e-6f) << i;
            }
        }
    }
}

TEST_F(TextureLayerTest, LaneReadsGiveEachLanesTexelInBothStoragesAndFormats) {
    // Columns side by side (read as one run when inside the row), across either edge, spread,
    // backwards and all alike, in float and half-float storage (whose values here are exact); the
    // pair read's second set is each lane's next column, clamped (one run up to the last column).
    const HostTexture host = host_texture(40, 3, 1);
    // Each pair is a first column and a step. The cases run as one row-wide run, past the left and
    // right edges, spread by 2, backwards, all lanes on one column, and wholly outside on either
    // side.
    const std::vector<std::array<int, 2>> cases = {{0, 1},  {24, 1}, {-3, 1}, {30, 1}, {2, 2},
                                                   {5, -1}, {7, 0},  {23, 1}, {-20, 1}, {50, 1}};
    std::vector<int> first, step;
    for (const auto& c : cases) {
        first.push_back(c[0]);
        step.push_back(c[1]);
    }
    // Texels are given in the storage format.
    std::vector<std::uint16_t> halves;
    for (const float v : host.pixels) halves.push_back(host_half(v));
    for (const auto format : {TextureDesc::PixelFormat::float32, TextureDesc::PixelFormat::float16}) {
        const bool half = format == TextureDesc::PixelFormat::float16;
        SCOPED_TRACE(half ? "float16" : "float32");
        for (const TextureStorage storage : storages) {
            SCOPED_TRACE(storage_name(storage));
            // The host buffers and checks assume KRVL_LANES is 16 in the buffer program and 1 in
            // the image program.
            const std::size_t lanes = storage == TextureStorage::buffer ? 16 : 1;
            const auto texture = make(storage, texture_desc(host.width, host.height, 1, 2, format),
                                      half ? reinterpret_cast<const float*>(halves.data()) : host.pixels.data());
            cl_mem memory = static_cast<cl_mem>(texture->get_memory());
            cl_mem firsts = buffer(first.data(), first.size() * 4), steps = buffer(step.data(), step.size() * 4);
            cl_mem at = buffer(nullptr, cases.size() * lanes * 16), runs = buffer(nullptr, cases.size() * lanes * 16);
            cl_mem next = buffer(nullptr, cases.size() * lanes * 16);
            run(program(storage), "test_lanes_at", cases.size(),
                {{sizeof(cl_mem), &memory}, {sizeof(cl_mem), &firsts}, {sizeof(cl_mem), &steps},
                 {sizeof(cl_mem), &at}, {sizeof(cl_mem), &runs}, {sizeof(cl_mem), &next}});
            const auto at_values = read<float>(at, cases.size() * lanes * 4);
            const auto run_values = read<float>(runs, cases.size() * lanes * 4);
            const auto next_values = read<float>(next, cases.size() * lanes * 4);
            for (std::size_t i = 0; i < cases.size(); ++i) {
                SCOPED_TRACE("first " + std::to_string(first[i]) + ", step " + std::to_string(step[i]));
                // Work item i reads row i % 5 - 1, clamped to the texture. For example, i = 0
                // reads row 0 in place of -1, and i = 4 reads row 2 in place of 3.
                const int y = std::clamp(static_cast<int>(i % 5) - 1, 0, host.height - 1);
                for (std::size_t k = 0; k < lanes; ++k) {
                    const int lane = static_cast<int>(k);
                    // Columns clamp to [0, 39]. For example, first -3 at lane 0 reads column 0,
                    // and first 50 reads column 39 on every lane. The next column after 39 is also
                    // 39.
                    const int x = std::clamp(first[i] + step[i] * lane, 0, host.width - 1);
                    const int x_run = std::clamp(first[i] + lane, 0, host.width - 1);
                    const int x_next = std::clamp(first[i] + step[i] * lane + 1, 0, host.width - 1);
                    for (std::size_t ch = 0; ch < 4; ++ch) {
                        const std::size_t o = (i * lanes + k) * 4 + ch;
                        EXPECT_EQ(at_values[o], host.pixels[(static_cast<std::size_t>(y * host.width + x)) * 4 + ch])
                            << "lane " << k << " channel " << ch;
                        EXPECT_EQ(run_values[o],
                                  host.pixels[(static_cast<std::size_t>(y * host.width + x_run)) * 4 + ch])
                            << "read_lanes, lane " << k << " channel " << ch;
                        EXPECT_EQ(next_values[o],
                                  host.pixels[(static_cast<std::size_t>(y * host.width + x_next)) * 4 + ch])
                            << "read_lanes_pair, lane " << k << " channel " << ch;
                    }
                }
            }
        }
    }
}

TEST_F(TextureLayerTest, ReadWriteTexturesUpdateInPlace) {
    for (const TextureStorage storage : storages) {
        SCOPED_TRACE(storage_name(storage));
        for (const int dimensions : {2, 3}) {
            const HostTexture host = host_texture(5, 3, dimensions == 3 ? 2 : 1);
            const auto texture = make(storage, texture_desc(host.width, host.height, host.depth, dimensions),
                                      host.pixels.data());
            cl_mem memory = static_cast<cl_mem>(texture->get_memory());
            cl_int status = CL_SUCCESS;
            // The kernel is created and enqueued directly, with a 2D or 3D range that covers every
            // texel exactly once.
            const opencl::kernel_handle kernel(
                clCreateKernel(program(storage), dimensions == 3 ? "test_increment3d" : "test_increment2d", &status));
            ASSERT_EQ(status, CL_SUCCESS);
            ASSERT_EQ(clSetKernelArg(kernel.get(), 0, sizeof(cl_mem), &memory), CL_SUCCESS);
            const std::size_t global[3] = {5, 3, static_cast<std::size_t>(host.depth)};
            ASSERT_EQ(clEnqueueNDRangeKernel(context_->queue(), kernel.get(), static_cast<cl_uint>(dimensions), nullptr,
                                             global, nullptr, 0, nullptr, nullptr),
                      CL_SUCCESS);
            // Every texel is read and written by its own work item, so each channel must end
            // exactly one above its start.
            std::vector<float> expected = host.pixels;
            for (float& v : expected) v += 1.0f;
            EXPECT_EQ(test::download(texture), expected) << dimensions << "D";
        }
    }
}

TEST_F(TextureLayerTest, BufferReadsAtCoordinatesThatAreNoNumbersStayInside) {
    // Images leave such reads undefined; a buffer must still never be read outside.
    const HostTexture host = host_texture(5, 3, 2);
    const float inf = INFINITY, nan = NAN;
    std::vector<std::array<float, 4>> coordinates;
    for (const float v : {nan, inf, -inf, 1e30f, -1e30f, 3e9f})
        coordinates.push_back({v, 0.5f * v, v == v ? -v : v, 0.0f});
    for (const int dimensions : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(dimensions) + "D");
        const auto reads = sample_all(TextureStorage::buffer, host_texture(5, dimensions > 1 ? 3 : 1, dimensions > 2 ? 2 : 1),
                                      dimensions, coordinates);
        // Every texel of these textures lies in (0, 1], so a read must be either NaN or inside
        // that range.
        for (const rgba& c : reads)
            for (const float v : c) EXPECT_TRUE(!(v == v) || (v >= 0.0f && v <= 1.0f)) << v;
    }
}

TEST_F(TextureLayerTest, BufferWritesOutsideTheTextureAreDropped) {
    const auto pixels = test::position_pixels(3, 2);
    const auto texture = make(TextureStorage::buffer, texture_desc(3, 2, 1, 2), pixels.data());
    cl_mem memory = static_cast<cl_mem>(texture->get_memory());
    const std::vector<std::array<float, 4>> colours(5, {9.0f, 9.0f, 9.0f, 9.0f});
    // Each position is just off one edge, or far off two, of the 3 x 2 texture.
    const std::vector<std::array<int, 2>> at = {{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {-7, 5}};
    cl_mem in = buffer(colours.data(), colours.size() * 16);
    cl_mem positions = buffer(at.data(), at.size() * 8);
    run(program(TextureStorage::buffer), "test_write2d", colours.size(),
        {{sizeof(cl_mem), &memory}, {sizeof(cl_mem), &in}, {sizeof(cl_mem), &positions}});
    // None of the five writes may change the texels.
    EXPECT_EQ(test::download(texture), pixels);
    // The buffer's leading four 32-bit words must also be left as they were: 3, 2, 1, 1.
    EXPECT_EQ(read<std::uint32_t>(memory, 4), (std::vector<std::uint32_t>{3, 2, 1, 1})) << "header";
}

} // namespace
} // namespace korvell
