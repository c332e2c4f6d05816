/*
 * Checks each generated picture twice: first as a drawn OpenCV matrix, then as encoded PNG bytes.
 * It throws std::runtime_error, prefixed with the set name and picture index, at the first rule
 * broken. colour_type ties the two checks together: it picks the channel count check_picture
 * expects (4 for PNG type 6, 3 for type 2) and the colour type check_png demands in the header.
 * The per-kind rules in check_picture run only after size and type have matched, so their pixel
 * reads stay inside the picture.
 */
#include "tools/asset-gen/PictureChecks.h"

#include "framework/assets/PngHeader.h"
#include "tools/asset-gen/Pictures.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace korvell::asset_gen {
namespace {

// Every message has the form "<set name> #<index>: <what>", the same prefix the caller adds to
// other errors.
[[noreturn]] void fail(const assets::picture_set_info& set, int index, const std::string& what) {
    throw std::runtime_error(std::string(set.name) + " #" + std::to_string(index) + ": " + what);
}

// Channel 3 is alpha only in 4-channel pictures, and it is used only for kinds that colour_type
// maps to 6.
cv::Mat alpha_of(const cv::Mat& picture) {
    cv::Mat alpha;
    cv::extractChannel(picture, alpha, 3);
    return alpha;
}

} // namespace

// Damage kinds are grey drawn as 3-channel BGR and encoded as PNG colour type 2 (RGB); every other
// kind, the legends included, is type 6 (RGBA).
int colour_type(const assets::picture_set_info& set) {
    switch (set.kind) {
    case assets::picture_kind::dust:
    case assets::picture_kind::hairs:
    case assets::picture_kind::scratches: return 2;
    default: return 6;
    }
}

void check_picture(const assets::picture_set_info& set, int index, const cv::Mat& picture) {
    const int channels = colour_type(set) == 6 ? 4 : 3;
    if (picture.cols != set.width || picture.rows != set.height || picture.type() != CV_8UC(channels))
        fail(set, index, "wrong size or channels");

    switch (set.kind) {
    case assets::picture_kind::gate_shape: {
        const cv::Mat alpha = alpha_of(picture);
        // Bounds are rounded outward and the ranges below add 1 to the end, so columns x0 to x1
        // inclusive are tested; for a width of 100 that is columns 20 to 80.
        const int x0 = static_cast<int>(std::floor(0.2 * set.width)), x1 = static_cast<int>(std::ceil(0.8 * set.width));
        const int y0 = static_cast<int>(std::floor(0.2 * set.height)), y1 = static_cast<int>(std::ceil(0.8 * set.height));
        if (cv::countNonZero(alpha(cv::Range(y0, y1 + 1), cv::Range(x0, x1 + 1))) != 0)
            fail(set, index, "not transparent over the middle of the frame");
        // Runs only after the size test, so all four corner points lie inside the picture.
        for (const cv::Point corner : {cv::Point(0, 0), cv::Point(set.width - 1, 0), cv::Point(0, set.height - 1),
                                       cv::Point(set.width - 1, set.height - 1)})
            if (alpha.at<std::uint8_t>(corner) != 255) fail(set, index, "corner not opaque");
        break;
    }
    case assets::picture_kind::gate_empty:
        // reshape(1) views all four channels as one plane, so the colour bytes must be zero as
        // well as the alpha.
        if (cv::countNonZero(picture.reshape(1)) != 0) fail(set, index, "empty gate not fully transparent");
        break;
    case assets::picture_kind::perforation: {
        const cv::Mat alpha = alpha_of(picture);
        // Every column from the floored margin to the right edge must be fully transparent;
        // requiring margin <= width - 17 keeps at least 17 such columns, e.g. a width of 64 allows
        // a margin of at most 47.
        const int margin = static_cast<int>(std::floor(perforation_margin(set)));
        if (margin > set.width - 17) fail(set, index, "strip too narrow for a transparent inner edge");
        if (cv::countNonZero(alpha.colRange(margin, set.width)) != 0)
            fail(set, index, "holes reach into a frame window or the inner edge");
        // At least one alpha value must reach 255, so a strip of only faint holes is refused.
        double highest = 0.0;
        cv::minMaxLoc(alpha, nullptr, &highest);
        if (highest < 255.0) fail(set, index, "no opaque hole");
        break;
    }
    case assets::picture_kind::dust:
    case assets::picture_kind::hairs:
    case assets::picture_kind::scratches: {
        // A one-channel view with width*3 columns: colRange(0, 3) and the last three columns are
        // the first and last pixel columns across B, G and R.
        const cv::Mat flat = picture.reshape(1, set.height);
        for (int y = 0; y < set.height; ++y) {
            const auto* p = picture.ptr<cv::Vec3b>(y);
            for (int x = 0; x < set.width; ++x)
                if (p[x][0] != p[x][1] || p[x][1] != p[x][2]) fail(set, index, "not neutral grey");
        }
        const bool border_clear = cv::countNonZero(flat.row(0)) == 0 && cv::countNonZero(flat.row(set.height - 1)) == 0 &&
                                  cv::countNonZero(flat.colRange(0, 3)) == 0 &&
                                  cv::countNonZero(flat.colRange(flat.cols - 3, flat.cols)) == 0;
        if (!border_clear) fail(set, index, "background at the border is not zero");
        // The border test alone would pass an all-black picture; this one demands some drawn
        // damage.
        if (cv::countNonZero(flat) == 0) fail(set, index, "empty picture");
        break;
    }
    case assets::picture_kind::legend_gradient:
    // Legends are checked only for size and type, above.
    case assets::picture_kind::legend_scale: break;
    }
}

void check_png(const assets::picture_set_info& set, int index, const std::vector<std::uint8_t>& png) {
    const auto header = assets::read_png_header(png.data(), png.size());
    if (!header) fail(set, index, "not a PNG");
    if (header->width != static_cast<std::uint32_t>(set.width) || header->height != static_cast<std::uint32_t>(set.height))
        fail(set, index, "PNG size differs");
    // The colour type must equal colour_type(set), the same value that chose the channel count in
    // check_picture.
    if (header->bit_depth != 8 || header->colour_type != colour_type(set) || header->interlace != 0)
        fail(set, index, "PNG depth, colour type or interlace");
}

} // namespace korvell::asset_gen
