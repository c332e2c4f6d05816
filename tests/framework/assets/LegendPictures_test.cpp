#include "framework/assets/EmbeddedPictures.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>

namespace korvell::assets {
namespace {

cv::Mat decode(picture_set set) {
    const embedded_image image = embedded_picture(set, 0);
    const cv::Mat bytes(1, static_cast<int>(image.count), CV_8UC1, const_cast<std::uint8_t*>(image.data));
    return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

/// Grey and alpha of a pixel (BGRA), -1 grey when the channels differ.
std::pair<int, int> grey_alpha(const cv::Mat& picture, int x, int y) {
    const cv::Vec4b p = picture.at<cv::Vec4b>(y, x);
    return {p[0] == p[1] && p[1] == p[2] ? p[0] : -1, p[3]};
}

TEST(LegendPictures, GradientBarFallsFromWhiteToBlack) {
    const cv::Mat gradient = decode(picture_set::legend_gradient);
    ASSERT_EQ(gradient.type(), CV_8UC4);
    ASSERT_EQ(gradient.cols, 3840);
    ASSERT_EQ(gradient.rows, 2160);
    struct row_case {
        int row, grey;
    };
    for (const row_case c : {row_case{151, 255}, {191, 255}, {192, 255}, {1000, 141}, {1900, 15}, {2008, 0}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(grey_alpha(gradient, 163, c.row), std::make_pair(c.grey, 255));
        EXPECT_EQ(grey_alpha(gradient, 222, c.row), std::make_pair(c.grey, 255));
        EXPECT_EQ(grey_alpha(gradient, 162, c.row).second, 0);
        EXPECT_EQ(grey_alpha(gradient, 223, c.row).second, 0);
    }
    EXPECT_EQ(grey_alpha(gradient, 190, 150).second, 0);
    EXPECT_EQ(grey_alpha(gradient, 190, 2009).second, 0);
    // Only the bar: 60 columns by 1,858 rows.
    cv::Mat alpha;
    cv::extractChannel(gradient, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha), 60 * 1858);
}

TEST(LegendPictures, ScalePanelWithTicksAndLabels) {
    const cv::Mat scale = decode(picture_set::legend_scale);
    ASSERT_EQ(scale.type(), CV_8UC4);
    ASSERT_EQ(scale.cols, 3840);
    ASSERT_EQ(scale.rows, 2160);
    // The panel away from the labels.
    EXPECT_EQ(grey_alpha(scale, 10, 105), std::make_pair(127, 129));
    EXPECT_EQ(grey_alpha(scale, 162, 2054), std::make_pair(127, 129));
    EXPECT_EQ(grey_alpha(scale, 10, 104).second, 0);
    EXPECT_EQ(grey_alpha(scale, 10, 2055).second, 0);
    EXPECT_EQ(grey_alpha(scale, 163, 600).second, 0);
    // White ticks of 18 x 10 at columns 145 to 162.
    for (const int top : {151, 1096, 1999}) {
        SCOPED_TRACE(top);
        EXPECT_EQ(grey_alpha(scale, 145, top), std::make_pair(255, 255));
        EXPECT_EQ(grey_alpha(scale, 162, top + 9), std::make_pair(255, 255));
        EXPECT_EQ(grey_alpha(scale, 144, top), std::make_pair(127, 129));
        EXPECT_EQ(grey_alpha(scale, 150, top + 10), std::make_pair(127, 129));
    }
    // Each label is white ink inside its box and nowhere beside it.
    struct label_case {
        const char* text;
        int left, top, right, bottom;
    };
    for (const label_case c : {label_case{"100", 40, 148, 119, 185}, {"50", 62, 1083, 118, 1120}, {"0", 93, 1974, 118, 2011}}) {
        SCOPED_TRACE(c.text);
        int white = 0;
        for (int y = c.top; y <= c.bottom; ++y)
            for (int x = c.left; x <= c.right; ++x) white += grey_alpha(scale, x, y).first == 255;
        EXPECT_GT(white, (c.right - c.left) * (c.bottom - c.top) / 8);
        for (int y = c.top - 3; y <= c.bottom + 3; ++y) {
            EXPECT_EQ(grey_alpha(scale, c.left - 2, y), std::make_pair(127, 129)) << y;
            EXPECT_EQ(grey_alpha(scale, c.right + 2, y), std::make_pair(127, 129)) << y;
        }
    }
}

TEST(LegendPictures, LabelsAreStoredUpsideDown) {
    // The monitor mirrors the legend top to bottom. The "1" of "100" has its flag at the top-left:
    // stored upside down, the leftmost ink of the label lies in the lower half of its box.
    const cv::Mat scale = decode(picture_set::legend_scale);
    const int left = 40, top = 148, bottom = 185;
    double ink = 0.0, weighted_row = 0.0;
    for (int y = top; y <= bottom; ++y) {
        const double white = std::max(0, grey_alpha(scale, left, y).first - 127);
        ink += white;
        weighted_row += white * (y - top);
    }
    ASSERT_GT(ink, 0.0);
    EXPECT_GT(weighted_row / ink, (bottom - top) / 2.0);
}

} // namespace
} // namespace korvell::assets
