// The false-colour monitor's legend: a grey bar from white to black and, left of it, a grey
// panel with the labels "100", "50" and "0" (drawn upside down) beside white ticks. Positions
// are fixed in a 3840 x 2160 picture; the monitor scales the picture to the frame.

#include "tools/asset-gen/Pictures.h"

#include <opencv2/imgproc.hpp>

#include <string>

namespace korvell::asset_gen {
namespace {

constexpr int legend_width = 3840;
constexpr int legend_height = 2160;

/// Anti-aliased coverage of `text`, scaled to fill `box` exactly.
cv::Mat label_coverage(const std::string& text, cv::Size box) {
    const int font = cv::FONT_HERSHEY_SIMPLEX;
    const double scale = 8.0;
    const int thickness = 18;
    int baseline = 0;
    const cv::Size extent = cv::getTextSize(text, font, scale, thickness, &baseline);
    cv::Mat large(extent.height + baseline + 2 * thickness, extent.width + 2 * thickness, CV_8UC1, cv::Scalar(0));
    cv::putText(large, text, cv::Point(thickness, extent.height + thickness), font, scale, cv::Scalar(255), thickness,
                cv::LINE_AA);
    const cv::Rect ink = cv::boundingRect(large);
    cv::Mat fitted;
    cv::resize(large(ink), fitted, box, 0, 0, cv::INTER_AREA);
    return fitted;
}

/// The plug-in shows the legend mirrored top to bottom (false-colour overlay type 1000), so the
/// labels are stored upside down to read upright on screen.
void put_label(cv::Mat& picture, const std::string& text, int left, int top, int right, int bottom) {
    cv::Mat coverage;
    cv::flip(label_coverage(text, cv::Size(right - left + 1, bottom - top + 1)), coverage, 0);
    for (int y = 0; y < coverage.rows; ++y)
        for (int x = 0; x < coverage.cols; ++x) {
            cv::Vec4b& p = picture.at<cv::Vec4b>(top + y, left + x);
            const double c = coverage.at<std::uint8_t>(y, x) / 255.0;
            // White over the panel.
            const double under = p[3] / 255.0;
            const double alpha = c + under * (1.0 - c);
            const double grey = alpha > 0.0 ? (255.0 * c + p[0] * under * (1.0 - c)) / alpha : 0.0;
            p = cv::Vec4b(cv::saturate_cast<std::uint8_t>(grey), cv::saturate_cast<std::uint8_t>(grey),
                          cv::saturate_cast<std::uint8_t>(grey), cv::saturate_cast<std::uint8_t>(alpha * 255.0));
        }
}

} // namespace

cv::Mat draw_legend_gradient() {
    cv::Mat picture(legend_height, legend_width, CV_8UC4, cv::Scalar::all(0));
    for (int y = 151; y <= 2008; ++y) {
        // White to row 191, then linear to black at row 2008 (row 1000: 141, row 1900: 15).
        const int grey = y <= 191 ? 255 : 255 * (2008 - y) / (2008 - 192);
        picture(cv::Rect(163, y, 60, 1)).setTo(cv::Scalar(grey, grey, grey, 255));
    }
    return picture;
}

cv::Mat draw_legend_scale() {
    cv::Mat picture(legend_height, legend_width, CV_8UC4, cv::Scalar::all(0));
    picture(cv::Rect(0, 105, 163, 2054 - 105 + 1)).setTo(cv::Scalar(127, 127, 127, 129));
    const auto tick = [&](int top) { picture(cv::Rect(145, top, 18, 10)).setTo(cv::Scalar::all(255)); };
    tick(151);
    tick(1096);
    tick(1999);
    put_label(picture, "100", 40, 148, 119, 185);
    put_label(picture, "50", 62, 1083, 118, 1120);
    put_label(picture, "0", 93, 1974, 118, 2011);
    return picture;
}

} // namespace korvell::asset_gen
