#pragma once

#include <array>

namespace korvell {

/// Offsets of the four corners of a unit square, two per corner in units of the image size, in
/// the order top-left (x, y), top-right, bottom-right, bottom-left. Positive offsets move a corner
/// towards the inside of the square.
using WarpCorners = std::array<float, 8>;

/// A 3 x 3 perspective matrix, row by row (first row first).
using WarpMatrix = std::array<float, 9>;

/// The perspective matrix that maps the unit square (x to the right, y upward, (0, 0) at the
/// bottom-left) onto the quadrilateral of the moved corners: (0, 1) onto (c0, 1 - c1), (1, 1)
/// onto (1 - c2, 1 - c3), (1, 0) onto (1 - c4, c5), (0, 0) onto (c6, c7). The identity when
/// `enabled` is false. Corners three of which lie on one line give what the solver gives (a
/// finite matrix); the kernels using it tolerate any matrix.
WarpMatrix make_warp_matrix(const WarpCorners& corners, bool enabled);

} // namespace korvell
