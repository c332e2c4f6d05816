/*
 * Tests make_warp_matrix, which turns eight corner offsets into a 3 x 3 projective matrix that
 * maps the unit square's corners to the moved corners. apply reads the matrix row by row, with
 * elements 6 to 8 as the denominator row, and the tests check corner positions through it. They
 * also cover an exact expected matrix, identity results, and a finite result for degenerate
 * corners.
 */
#include "framework/damage/WarpMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace korvell {
namespace {

constexpr WarpMatrix identity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

void expect_matrix_near(const WarpMatrix& actual, const WarpMatrix& expected, float tolerance) {
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

/// Where the row-by-row matrix takes the point (x, y) (homogeneous coordinates, divided out).
std::array<double, 2> apply(const WarpMatrix& m, double x, double y) {
    // w is the homogeneous coordinate; dividing by it projects the point back onto the plane.
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

TEST(WarpMatrix, InwardOffsetsOfATenthMapTheUnitSquareOntoTheSquareFromATenthToNineTenths) {
    // Offsets of a tenth shrink the square by 0.8 and shift it by 0.1, so x = 0 goes to 0.1 and x
    // = 1 goes to 0.9.
    expect_matrix_near(make_warp_matrix({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, true),
                       {0.8f, 0.0f, 0.1f, 0.0f, 0.8f, 0.1f, 0.0f, 0.0f, 1.0f}, 1e-6f);
}

TEST(WarpMatrix, DisabledOrUnmovedCornersGiveTheIdentity) {
    // With warping off the result must equal the identity exactly (zero tolerance), whatever the
    // offsets; zero offsets only need to come within 1e-6 of it.
    expect_matrix_near(make_warp_matrix({0.3f, -0.2f, 0.1f, 0.0f, 0.25f, -0.4f, 0.05f, 0.2f}, false), identity, 0.0f);
    expect_matrix_near(make_warp_matrix({}, true), identity, 1e-6f);
}

TEST(WarpMatrix, EachCornerLandsOnItsMovedPosition) {
    // The offsets the damage patches draw: a normal distribution about -0.2.
    std::mt19937 engine(11);
    std::normal_distribution<float> offset(-0.2f, 0.2f);
    for (int draw = 0; draw < 50; ++draw) {
        SCOPED_TRACE(draw);
        WarpCorners c;
        for (float& v : c) v = offset(engine);
        const WarpMatrix m = make_warp_matrix(c, true);
        const double from[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        // Corners run top-left, top-right, bottom-right, bottom-left. A positive offset moves a
        // corner inward, so it is added on the near edges and subtracted from 1 on the far ones.
        const double to[4][2] = {{c[0], 1.0 - c[1]}, {1.0 - c[2], 1.0 - c[3]}, {1.0 - c[4], c[5]}, {c[6], c[7]}};
        for (int i = 0; i < 4; ++i) {
            const auto p = apply(m, from[i][0], from[i][1]);
            EXPECT_NEAR(p[0], to[i][0], 1e-4) << "corner " << i;
            EXPECT_NEAR(p[1], to[i][1], 1e-4) << "corner " << i;
        }
    }
}

TEST(WarpMatrix, CornersOnOnePointGiveAFiniteMatrix) {
    // All four corners collapse onto (0.5, 0.5); the only requirement is that no element is
    // infinite or not a number.
    const WarpMatrix m = make_warp_matrix({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true);
    for (const float v : m) EXPECT_TRUE(std::isfinite(v));
}

} // namespace
} // namespace korvell
