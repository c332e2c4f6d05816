/*
 * Builds the perspective matrix with OpenCV's getPerspectiveTransform and turns its 3 x 3 double
 * result into row-major floats.
 */
#include "framework/damage/WarpMatrix.h"

#include <opencv2/imgproc.hpp>

namespace korvell {

WarpMatrix make_warp_matrix(const WarpCorners& c, bool enabled) {
    // The order matches WarpCorners with y upward: top-left (0, 1), top-right, bottom-right,
    // bottom-left; all offsets 0 make `to` equal `from`, giving the identity.
    const cv::Point2f from[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    if (!enabled) return {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const cv::Point2f to[4] = {
        {c[0], 1.0f - c[1]}, {1.0f - c[2], 1.0f - c[3]}, {1.0f - c[4], c[5]}, {c[6], c[7]}};
    // Solved in double precision by LU decomposition.
    const cv::Mat solved = cv::getPerspectiveTransform(from, to, cv::DECOMP_LU);
    WarpMatrix matrix{};
    // Index row * 3 + column is row-major: row 1, column 2 lands at index 5.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[static_cast<std::size_t>(row * 3 + column)] = static_cast<float>(solved.at<double>(row, column));
    return matrix;
}

} // namespace korvell
