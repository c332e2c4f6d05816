/*
 * Checks that CLutTransform moves a LUT between the 1D, 2D and 3D layouts and resamples it to a
 * new size. Each result texture is downloaded and compared, texel by texel, with an expected look
 * applied to the colour that texel's position stands for. identity_inputs rebuilds those colours
 * in the same order as the downloaded texels, and expect_lut pairs the two four floats at a time.
 * The tests build their sources from identities, loaded cube and square inputs, and Hald pictures,
 * and they also check which sources and targets are refused.
 */
#include "gpu/luts/CLutTransform.h"

#include "gpu/luts/CLut1DIdentity.h"
#include "gpu/luts/CLut2DIdentity.h"
#include "gpu/luts/CLut3DIdentity.h"
#include "gpu/luts/CLutCubeInput.h"
#include "gpu/luts/CLutHaldTo3DTransform.h"
#include "gpu/luts/CLutSquareInput.h"
#include "gpu/luts/CLutTransformFunction.h"
#include "tests/gpu/ClutTestSupport.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvell {
namespace {

using Type = CLut::Type;
using test::download;
using test::entry;
using test::GpuTest;

/// The colour each texel of an identity of this kind and size stands for.
std::vector<std::array<float, 3>> identity_inputs(Type type, std::size_t n) {
    // The order of pushes here must match the order of texels in the downloaded texture, because
    // expect_lut pairs them by index.
    std::vector<std::array<float, 3>> inputs;
    if (type == Type::lut_1d) {
        // A 1D LUT of n entries is a ramp: entry i carries the same value in all three channels.
        for (std::size_t i = 0; i < n; ++i) inputs.push_back({entry(i, n), entry(i, n), entry(i, n)});
    } else if (type == Type::lut_2d) {
        // For a 2D LUT, n is taken as the level squared and the picture side is level cubed; for
        // example, n = 16 gives level 4 and a 64 x 64 picture. The square root is truncated, so n
        // = 9 gives level 3 and side 27.
        const auto level = static_cast<std::size_t>(std::sqrt(static_cast<float>(n)));
        const std::size_t side = level * level * level;
        for (std::size_t y = 0; y < side; ++y)
            for (std::size_t x = 0; x < side; ++x) inputs.push_back(test::square_input(x, y, level));
    } else {
        // A 3D LUT holds n³ entries, with red varying fastest, then green, then blue.
        for (std::size_t b = 0; b < n; ++b)
            for (std::size_t g = 0; g < n; ++g)
                for (std::size_t r = 0; r < n; ++r) inputs.push_back({entry(r, n), entry(g, n), entry(b, n)});
    }
    return inputs;
}

std::shared_ptr<CLut> identity(const void* queue, Type type, std::size_t n) {
    switch (type) {
    case Type::lut_1d: return std::make_shared<CLut1DIdentity>(queue, n, false, "");
    case Type::lut_2d: return std::make_shared<CLut2DIdentity>(queue, n, false, "");
    default: return std::make_shared<CLut3DIdentity>(queue, n, false, "");
    }
}

// Any kind other than the three plain layouts, including out-of-range values, is labelled "Hald"
// in traces.
const char* name_of(Type type) {
    switch (type) {
    case Type::lut_1d: return "1D";
    case Type::lut_2d: return "2D";
    case Type::lut_3d: return "3D";
    default: return "Hald";
    }
}

/// Every texel of `lut` against the expected output for its entry's colour.
template <typename Expected>
void expect_lut(const CLut& lut, Expected expected, float tolerance) {
    // The downloaded texture holds four floats per texel, while inputs holds one colour per texel.
    const auto texels = download(lut.get_texture());
    const auto inputs = identity_inputs(lut.get_lut_type(), lut.get_lut_size());
    // ASSERT stops the check before the loop would index past the end of a short download.
    ASSERT_EQ(texels.size(), inputs.size() * 4);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto want = expected(inputs[i]);
        for (std::size_t k = 0; k < 3; ++k)
            ASSERT_NEAR(texels[i * 4 + k], want[k], tolerance) << "texel " << i << " channel " << k;
        // Alpha must be exactly 1 on every texel, not merely near it.
        ASSERT_EQ(texels[i * 4 + 3], 1.0f) << "texel " << i;
    }
}

class CLutTransformTest : public GpuTest {};

// Covers all nine source and target pairs, each with size 0 and with size 9.
TEST_F(CLutTransformTest, IdentitiesStayIdentitiesInEveryLayout) {
    const Type kinds[] = {Type::lut_1d, Type::lut_2d, Type::lut_3d};
    for (const Type from : kinds)
        for (const Type to : kinds)
            for (const std::size_t size : {std::size_t{0}, std::size_t{9}}) {
                SCOPED_TRACE(std::string(name_of(from)) + " to " + name_of(to) + " size " + std::to_string(size));
                const auto source = identity(queue(), from, 4);
                CLutTransform lut(queue(), *source, to, size, "");
                EXPECT_EQ(lut.get_lut_type(), to);
                // A requested size of 0 keeps the source's size of 4.
                EXPECT_EQ(lut.get_lut_size(), size ? size : 4u);
                EXPECT_EQ(lut.get_kernel_name(), CLutTransform::kernel_name(from, to));
                // An identity must come back as an identity up to float rounding, so the tolerance
                // is far tighter than for resampled looks.
                expect_lut(lut, [](const std::array<float, 3>& c) { return c; }, 2e-6f);
            }
}

TEST_F(CLutTransformTest, CubeLookupsBetweenEntriesAreTrilinear) {
    // A 5-entry cube of a linear look resampled to 9 and 33 entries, and into the other layouts:
    // the new entries fall between the old ones, where the trilinear read reproduces the look.
    CLutCubeInput cube(queue());
    // load_lut reports success with false.
    ASSERT_FALSE(cube.load_lut(test::cube_data(5), 5));
    const auto look = [](const std::array<float, 3>& c) { return test::linear_look(c[0], c[1], c[2]); };
    for (const auto& [type, size] : {std::pair{Type::lut_3d, 9}, std::pair{Type::lut_3d, 33}, std::pair{Type::lut_2d, 16},
                                     std::pair{Type::lut_1d, 7}}) {
        SCOPED_TRACE(std::string(name_of(type)) + " " + std::to_string(size));
        const auto converted = std::make_shared<CLutTransform>(queue(), cube, type, static_cast<std::size_t>(size), "");
        expect_lut(*converted, look, 2e-5f);
    }
}

TEST_F(CLutTransformTest, SquareLookupsMixTheTwoBlueSlices) {
    // A 16-entry square LUT (L = 4) read at the 33 blue values of a 33-entry cube: most fall
    // between two slices, the ends on the first and last slice.
    CLutSquareInput square(queue());
    // A 64 x 64 raw picture of level 4 loads as a square LUT of size 16.
    ASSERT_FALSE(square.load_raw_vector(test::square_data(4), 64, 64));
    ASSERT_EQ(square.get_lut_size(), 16u);
    CLutTransform cube(queue(), square, Type::lut_3d, 33, "");
    expect_lut(cube, [](const std::array<float, 3>& c) { return test::linear_look(c[0], c[1], c[2]); }, 2e-5f);
}

TEST_F(CLutTransformTest, FiveHundredTwelveSquareBecomesASixtyFourCube) {
    CLutSquareInput square(queue());
    // Level 8 gives a 512 x 512 picture and size 64, which is 8 squared.
    ASSERT_FALSE(square.load_raw_vector(test::square_data(8), 512, 512));
    ASSERT_EQ(square.get_lut_size(), 64u);
    // Size 0 keeps the square's 64, so the cube's texture is 64 x 64 x 64.
    CLutTransform cube(queue(), square, Type::lut_3d, 0, "");
    const auto& texture = cube.get_texture();
    EXPECT_EQ(texture->get_type(), TextureDesc::Type::texture_3d);
    EXPECT_EQ(texture->get_width(), 64u);
    EXPECT_EQ(texture->get_height(), 64u);
    EXPECT_EQ(texture->get_depth(), 64u);
    expect_lut(cube, [](const std::array<float, 3>& c) { return test::linear_look(c[0], c[1], c[2]); }, 2e-5f);
}

TEST_F(CLutTransformTest, HaldPicturesBecomeCubes) {
    // N = 4: the 64 entries in an 8 x 8 picture, red fastest, then green, then blue.
    const auto data = test::cube_data(4);
    const auto texture = test::upload(queue(), 8, 8, data);
    // The 8 x 8 texture is presented as a Hald LUT with N = 4.
    const test::TextureLut hald(texture, 4, Type::lut_hald);
    CLutHaldTo3DTransform cube(queue(), hald);
    EXPECT_EQ(cube.get_lut_type(), Type::lut_3d);
    EXPECT_EQ(cube.get_texture()->get_depth(), 4u);
    // The Hald-to-3D copy is exact: the downloaded cube equals the uploaded picture's data.
    EXPECT_EQ(download(cube.get_texture()), data);

    // A Hald source is converted with the 3D-to-2D kernel, as the next line checks.
    CLutTransform converted(queue(), hald, Type::lut_2d, 9, "");
    EXPECT_EQ(converted.get_kernel_name(), "kernel_convert3DLut_to_2DLut");
    expect_lut(converted, [](const std::array<float, 3>& c) { return test::linear_look(c[0], c[1], c[2]); }, 2e-5f);
}

TEST_F(CLutTransformTest, MismatchedSourcesAndKindsAreRefused) {
    const auto sixty_four = test::upload(queue(), 8, 8, test::cube_data(4));
    const auto square = test::upload(queue(), 8, 8, test::square_data(2));
    struct bad_case {
        const char* name;
        test::TextureLut source;
        Type target;
    };
    // Each case has one fault: a Hald N that does not fit the 8 x 8 picture, a null texture, a
    // kind that disagrees with the texture's dimensions, a Hald or out-of-range target, or an
    // out-of-range source kind.
    const bad_case cases[] = {
        {"Hald of the wrong size", {sixty_four, 5, Type::lut_hald}, Type::lut_3d},
        {"Hald without a texture", {nullptr, 4, Type::lut_hald}, Type::lut_3d},
        {"3D kind over a 2D texture", {square, 4, Type::lut_3d}, Type::lut_3d},
        {"1D kind over a 2D texture", {square, 4, Type::lut_1d}, Type::lut_2d},
        {"2D source without a texture", {nullptr, 4, Type::lut_2d}, Type::lut_3d},
        {"Hald target", {square, 4, Type::lut_2d}, Type::lut_hald},
        {"unknown target", {square, 4, Type::lut_2d}, static_cast<Type>(7)},
        {"unknown source kind", {square, 4, static_cast<Type>(-1)}, Type::lut_3d},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every refusal surfaces as std::invalid_argument from the constructor.
        EXPECT_THROW(CLutTransform(queue(), c.source, c.target, 0, ""), std::invalid_argument);
    }
    // An 8 x 8 picture holds 64 entries, but N = 3 needs 27, so the Hald-to-3D transform refuses
    // it; the next case refuses a float16 texture of the right size.
    EXPECT_THROW(CLutHaldTo3DTransform(queue(), test::TextureLut(sixty_four, 3, Type::lut_hald)), std::invalid_argument);
    const auto half = TextureHolder::Make(queue(), test::desc_2d(8, 8, TextureDesc::PixelFormat::float16));
    EXPECT_THROW(CLutHaldTo3DTransform(queue(), test::TextureLut(half, 4, Type::lut_hald)), std::invalid_argument);
}

// The identity and target textures must be distinct and of the same size, and the source must not
// be null.
TEST_F(CLutTransformTest, FunctionNeedsSeparateIdentityAndTarget) {
    const auto source = identity(queue(), Type::lut_3d, 3);
    const auto target_identity = identity(queue(), Type::lut_3d, 3);
    const auto& texture = target_identity->get_texture();
    EXPECT_THROW(CLutTransformFunction(queue(), "kernel_resample3DLut_to_3DLut", source->get_texture(), texture, texture,
                                       true, ""),
                 std::invalid_argument);
    const auto smaller = identity(queue(), Type::lut_3d, 2);
    EXPECT_THROW(CLutTransformFunction(queue(), "kernel_resample3DLut_to_3DLut", source->get_texture(), texture,
                                       smaller->get_texture(), true, ""),
                 std::invalid_argument);
    EXPECT_THROW(CLutTransformFunction(queue(), "kernel_resample3DLut_to_3DLut", nullptr, texture,
                                       TextureHolder::Make(queue(), texture->get_desc()), true, ""),
                 std::invalid_argument);
}

} // namespace
} // namespace korvell
