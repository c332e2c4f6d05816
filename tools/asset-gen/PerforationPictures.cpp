// Perforation strips: the holes along the film's edge beside the frame, as a scan of the film
// shows them. Column 0 is the film's outer edge; the strip's last columns face the picture and
// stay empty (the assembler stretches the last column across the frame). The holes are black on
// a negative and white on a print, each ringed by the orange of the film base.

#include "tools/asset-gen/Pictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace korvell::asset_gen {
namespace {

struct hole_layout {
    double left, right;  // columns of the hole
    double height;       // rows of one hole
    double corner;       // corner radius
    int count;
    double first;        // centre row of the first hole
    double pitch;        // rows from one hole centre to the next
};

hole_layout layout_of(int gate, double height) {
    switch (gate) {
    // One hole beside the middle of the frame.
    case assets::gate_super_8mm: return {80, 396, 430, 60, 1, height / 2, 0};
    // The hole sits on the frame line: half of it at the top, half at the bottom.
    case assets::gate_standard_16mm: return {24, 132, 380, 36, 2, 0, height};
    case assets::gate_widescreen_35mm: return {262, 578, 230, 40, 3, height / 6, height / 3};
    case assets::gate_ultra_panavision_65mm: return {250, 566, 230, 40, 5, height / 10, height / 5};
    default: return {262, 578, 230, 40, 4, height / 8, height / 4};
    }
}

/// A rounded rectangle with a slightly rough outline, as fixed-point polygon points.
std::vector<cv::Point> hole_outline(double x0, double y0, double x1, double y1, double r, Random& random, int shift) {
    const double scale = 1 << shift;
    const SmoothNoise rough(random, 9.0, 4.0 * (x1 - x0 + y1 - y0), 2.0 * (x1 - x0 + y1 - y0));
    const double nick_at = random.uniform(0.0, 2.0 * (x1 - x0 + y1 - y0));
    const double nick_depth = random.chance(0.25) ? random.uniform(1.0, 2.5) : 0.0;
    std::vector<cv::Point> points;
    double s = 0.0;
    const auto put = [&](double x, double y, double nx, double ny) {
        const double d = 0.3 * rough.at(s) + nick_depth * std::exp(-0.5 * std::pow((s - nick_at) / 4.0, 2.0));
        points.emplace_back(static_cast<int>(std::lround((x + nx * d) * scale)),
                            static_cast<int>(std::lround((y + ny * d) * scale)));
    };
    const auto edge = [&](double ax, double ay, double bx, double by, double nx, double ny) {
        const double length = std::hypot(bx - ax, by - ay);
        const int n = std::max(1, static_cast<int>(std::ceil(length)));
        for (int i = 0; i < n; ++i) {
            put(ax + (bx - ax) * i / n, ay + (by - ay) * i / n, nx, ny);
            s += length / n;
        }
    };
    const auto arc = [&](double cx, double cy, double from) {
        const int n = std::max(2, static_cast<int>(std::ceil(r * 1.6)));
        for (int i = 0; i < n; ++i) {
            const double a = from + (std::numbers::pi / 2.0) * i / n;
            put(cx + r * std::cos(a), cy + r * std::sin(a), std::cos(a), std::sin(a));
            s += r * std::numbers::pi / 2.0 / n;
        }
    };
    const double half = std::numbers::pi / 2.0;
    edge(x0 + r, y0, x1 - r, y0, 0, -1);
    arc(x1 - r, y0 + r, -half);
    edge(x1, y0 + r, x1, y1 - r, 1, 0);
    arc(x1 - r, y1 - r, 0);
    edge(x1 - r, y1, x0 + r, y1, 0, 1);
    arc(x0 + r, y1 - r, half);
    edge(x0, y1 - r, x0, y0 + r, -1, 0);
    arc(x0 + r, y0 + r, 2 * half);
    return points;
}

} // namespace

cv::Mat draw_perforations(const assets::picture_set_info& set, Random& random) {
    const hole_layout layout = layout_of(set.gate, set.height);
    constexpr int shift = 3;

    // Registration varies a little from frame to frame; each hole a little more.
    const double strip_dx = random.uniform(-1.0, 1.0);
    const double strip_dy = random.uniform(-2.0, 2.0);
    cv::Mat hole(set.height, set.width, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < layout.count; ++i) {
        const double cy = layout.first + layout.pitch * i + strip_dy + random.uniform(-0.6, 0.6);
        const double dx = strip_dx + random.uniform(-0.6, 0.6);
        const double grow = random.uniform(-1.0, 1.0);
        const double half_height = layout.height / 2.0 + grow;
        const std::vector<cv::Point> outline = hole_outline(layout.left + dx - grow, cy - half_height,
                                                            layout.right + dx + grow, cy + half_height,
                                                            layout.corner, random, shift);
        const cv::Point* contours[] = {outline.data()};
        const int sizes[] = {static_cast<int>(outline.size())};
        cv::fillPoly(hole, contours, sizes, 1, cv::Scalar(255), cv::LINE_AA, shift);
    }

    // The orange rim: a band of film base around each hole, thinning out at its outer side.
    cv::Mat outside = hole < 128;
    cv::Mat distance;
    cv::distanceTransform(outside, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    const double rim_width = random.uniform(8.0, 11.0);
    const double rim_alpha = random.uniform(0.42, 0.58);
    const SmoothNoise rim_tone(random, 40.0, set.height);

    const bool positive = set.style == assets::perforation_positive;
    const float hole_value = positive ? 1.0f : 0.0f;
    // BGR of an orange negative base.
    const float rim_colour[3] = {0.16f, 0.47f, 0.88f};

    cv::Mat planes[4];
    for (cv::Mat& plane : planes) plane = cv::Mat(set.height, set.width, CV_32FC1, cv::Scalar(0));
    for (int y = 0; y < set.height; ++y) {
        const float tone = static_cast<float>(rim_alpha * (1.0 + 0.12 * rim_tone.at(y)));
        const std::uint8_t* h = hole.ptr<std::uint8_t>(y);
        const float* d = distance.ptr<float>(y);
        float* b = planes[0].ptr<float>(y);
        float* g = planes[1].ptr<float>(y);
        float* r = planes[2].ptr<float>(y);
        float* a = planes[3].ptr<float>(y);
        for (int x = 0; x < set.width; ++x) {
            const float ha = h[x] / 255.0f;
            const float band = std::clamp(static_cast<float>((rim_width + 0.75 - d[x]) / 1.5), 0.0f, 1.0f);
            const float ra = tone * band * (1.0f - ha);
            a[x] = ha + ra;
            // Premultiplied: the hole over the rim.
            b[x] = hole_value * ha + rim_colour[0] * ra;
            g[x] = hole_value * ha + rim_colour[1] * ra;
            r[x] = hole_value * ha + rim_colour[2] * ra;
        }
    }
    // The scanner's softness.
    for (cv::Mat& plane : planes) cv::GaussianBlur(plane, plane, cv::Size(5, 5), 0.7);

    cv::Mat picture(set.height, set.width, CV_8UC4);
    for (int y = 0; y < set.height; ++y) {
        auto* out = picture.ptr<cv::Vec4b>(y);
        for (int x = 0; x < set.width; ++x) {
            const float a = std::clamp(planes[3].at<float>(y, x), 0.0f, 1.0f);
            const auto alpha = static_cast<std::uint8_t>(std::lround(a * 255.0f));
            cv::Vec4b& p = out[x];
            p[3] = alpha;
            // An opaque pixel is hole: the rim's faint share there would only tint it by a level.
            for (int c = 0; c < 3; ++c)
                p[c] = alpha == 0     ? 0
                       : alpha == 255 ? static_cast<std::uint8_t>(hole_value * 255.0f)
                                      : static_cast<std::uint8_t>(std::lround(
                                            std::clamp(planes[c].at<float>(y, x) / a, 0.0f, 1.0f) * 255.0f));
        }
    }
    return picture;
}

} // namespace korvell::asset_gen
