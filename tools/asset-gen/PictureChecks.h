#pragma once

#include "framework/assets/PictureSets.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace korvell::asset_gen {

/// Throws std::runtime_error, naming the set and picture, when a drawn picture breaks a rule
/// that the kernels reading it rely on: its size and channels; a gate shape transparent over
/// the middle [0.2, 0.8] of its width and height (the assembler stretches the top piece's last
/// row down the frame) and opaque at its corners; an empty gate fully transparent; perforation
/// holes only where no gate's window lies, so the strip's inner columns (stretched across the
/// frame) are transparent; damage neutral grey on a border of exact zeros.
void check_picture(const assets::picture_set_info& set, int index, const cv::Mat& picture);

/// Throws when the encoded bytes are not an 8-bit, non-interlaced PNG of the set's size and
/// colour type (6 RGBA, 2 RGB).
void check_png(const assets::picture_set_info& set, int index, const std::vector<std::uint8_t>& png);

/// PNG colour type of a set's pictures.
int colour_type(const assets::picture_set_info& set);

} // namespace korvell::asset_gen
