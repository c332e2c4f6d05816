/*
 * Checks the small float vectors and two constant tables. The vectors are indexed with operator()
 * and expose named components x, y, z and w through get, set and ref. The tests check that short
 * initialiser lists fill the remaining elements with zero and that over-long lists throw
 * logic_error. They also check that after a copy, assignment or move, each component still reads
 * and writes its own vector's elements, not the source's. The table tests check the geometry of
 * the gate windows and the sixteen-colour palette.
 */
#include "core/math/ConstantTables.h"
#include "core/math/Vector.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace korvell::math {
namespace {

TEST(Vector, ConstructionFromLists) {
    const float2 a{1.0f};
    EXPECT_EQ(a.x.get(), 1.0f);
    EXPECT_EQ(a.y.get(), 0.0f);
    const float3 zero{};
    EXPECT_EQ(zero.x.get() + zero.y.get() + zero.z.get(), 0.0f);
    const float4 full{1, 2, 3, 4};
    EXPECT_EQ(full.w.get(), 4.0f);
    try {
        // Five values for four elements throw from Armadillo's fixed column, and the test matches
        // the message text.
        float4 too_long{1, 2, 3, 4, 5};
        FAIL() << "a five-value list must not fit a float4";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("Col::fixed: initialiser list is too long"), std::string::npos);
    }
}

TEST(Vector, ComponentsReadAndWriteOwnElements) {
    float2 v{3, 4};
    v.y.ref() = 7;
    EXPECT_EQ(v(0), 3.0f);
    EXPECT_EQ(v(1), 7.0f);
    EXPECT_EQ(v.y.get(), 7.0f);
    v.x.set(5);
    EXPECT_EQ(v(0), 5.0f);
}

TEST(Vector, CopyIsIndependentOfSource) {
    // The source lives on the heap and is destroyed before the copy is read. A component still
    // tied to the source's storage would then read freed memory.
    auto source = std::make_unique<float3>(float3{1, 2, 3});
    float3 copy = *source;
    copy.x.ref() = 10;
    EXPECT_EQ(source->x.get(), 1.0f);
    source.reset();
    EXPECT_EQ(copy.z.ref(), 3.0f);
    EXPECT_EQ(copy.x.get(), 10.0f);
}

TEST(Vector, AssignmentCopiesElementsAndKeepsBindings) {
    float4 source{1, 2, 3, 4};
    float4 target{};
    target = source;
    target.w.set(9);
    EXPECT_EQ(source.w.get(), 4.0f);
    EXPECT_EQ(target(3), 9.0f);

    float4 moved_into{};
    // After move assignment the components must write into moved_into's own elements: x set to 8
    // shows at index 0.
    moved_into = std::move(source);
    moved_into.x.set(8);
    EXPECT_EQ(moved_into(0), 8.0f);
    EXPECT_EQ(moved_into.y.get(), 2.0f);
}

TEST(Vector, ArmadilloArithmetic) {
    const float2 a{1, 2};
    float2 b = a * 2.0f;
    EXPECT_EQ(b.y.get(), 4.0f);
    b = a + b;
    EXPECT_EQ(b.x.get(), 3.0f);
}

TEST(ConstantTables, Super8GateWindow) {
    const auto& gates = gate_points();
    ASSERT_EQ(gates.size(), 7u);
    const auto& super8 = gates[0];
    EXPECT_EQ(super8.id, "film_gates_super_8mm_133");
    const auto& p = super8.points;
    // Points 1 to 4 are the window's corners, and point 0 is the divisor for the centre. For super
    // 8 the window is 2860 by 2154, centred 2210/4096 of the way across and halfway down.
    const float x0 = p[1].x.ref(), y0 = p[1].y.ref(), x1 = p[3].x.ref(), y1 = p[3].y.ref();
    EXPECT_NEAR((x0 + x1) / 2 / p[0].x.ref(), 2210.0f / 4096.0f, 1e-6f);
    EXPECT_NEAR((y0 + y1) / 2 / p[0].y.ref(), 0.5f, 1e-6f);
    EXPECT_EQ(x1 - x0, 2860.0f);
    EXPECT_EQ(y1 - y0, 2154.0f);
    // Corner order is (x0, y0), (x0, y1), (x1, y1), (x1, y0).
    EXPECT_EQ(p[2].x.ref(), x0);
    EXPECT_EQ(p[4].y.ref(), y0);
}

TEST(ConstantTables, Standard16AndSuper35ShareNumbers) {
    const auto& gates = gate_points();
    // Entries 1 and 4 must hold identical values for all five points.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gates[1].points[i].x.get(), gates[4].points[i].x.get());
        EXPECT_EQ(gates[1].points[i].y.get(), gates[4].points[i].y.get());
    }
    EXPECT_EQ(gates[4].id, "film_gates_academy_super_35mm_137");
}

TEST(ConstantTables, FalseColorPalette) {
    const auto& palette = false_colors_palette();
    ASSERT_EQ(palette.size(), 16u);
    EXPECT_EQ(palette[0].x.get(), 0.28f);
    EXPECT_EQ(palette[0].y.get(), 0.16f);
    EXPECT_EQ(palette[0].z.get(), 0.31f);
    EXPECT_EQ(palette[15].x.get(), 0.80f);
    EXPECT_EQ(palette[15].z.get(), 0.05f);
}

} // namespace
} // namespace korvell::math
