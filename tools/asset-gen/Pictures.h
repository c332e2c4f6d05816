#pragma once

#include "framework/assets/PictureSets.h"
#include "tools/asset-gen/Random.h"

#include <opencv2/core.hpp>

/// The drawing of every kind of built-in picture. Each returns an 8-bit picture in OpenCV's
/// channel order (BGR or BGRA), ready for PNG encoding.
namespace korvell::asset_gen {

/// Picture `index` of `set`, drawn from its own seed (string_hash of the set name + index).
cv::Mat draw_picture(const assets::picture_set_info& set, int index);

cv::Mat draw_gate_shape(const assets::picture_set_info& set, Random& random);
cv::Mat draw_gate_empty(const assets::picture_set_info& set);
cv::Mat draw_perforations(const assets::picture_set_info& set, Random& random);
cv::Mat draw_dust(const assets::picture_set_info& set, Random& random);
cv::Mat draw_hair(const assets::picture_set_info& set, Random& random);
cv::Mat draw_scratch(const assets::picture_set_info& set, Random& random);
cv::Mat draw_legend_gradient();
cv::Mat draw_legend_scale();

/// Scan-pixel frame window of a gate: left, top, right, bottom.
struct window_rect {
    float left, top, right, bottom, scan_width, scan_height;
};
window_rect gate_window(int gate);

/// The widest strip, in scan pixels, that lies outside the frame window on both sides of every
/// gate that draws `set`'s perforations (a one-sided strip may be flipped across).
float perforation_margin(const assets::picture_set_info& set);

} // namespace korvell::asset_gen
