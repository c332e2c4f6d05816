#pragma once

#include "framework/assets/PictureSets.h"

#include <opencv2/core.hpp>

#include <filesystem>
#include <vector>

namespace korvell::asset_gen {

/// How many pictures of a set the contact sheet shows.
int thumbnails_of(const assets::picture_set_info& set);

/// A picture reduced for the contact sheet, over a checkerboard where it is transparent.
cv::Mat thumbnail(const assets::picture_set_info& set, const cv::Mat& picture);

/// Full-size crops of details (gate corners, perforation holes) that a reduction hides; empty
/// when the picture shows none.
cv::Mat detail_crop(const assets::picture_set_info& set, int index, const cv::Mat& picture);

/// Writes a PNG with the thumbnails of every set, labelled, and the detail crops below them.
void write_contact_sheet(const std::filesystem::path& file, const std::vector<std::vector<cv::Mat>>& thumbnails,
                         const std::vector<cv::Mat>& details);

} // namespace korvell::asset_gen
