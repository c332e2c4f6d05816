// Film damage: dust, hairs and scratches as a scanner sees them on film, grey on black. Each
// is drawn large, softened and reduced, so thin strands keep their sub-pixel width. The
// background stays exactly zero: the patch kernels add the picture onto the frame.

#include "tools/asset-gen/Pictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace korvell::asset_gen {
namespace {

// Hermite ramp: 0 at or below edge0, 1 at or above edge1, and smooth in between. For example, with
// edges 0 and 0.06, x = 0.03 gives t = 0.5 and a result of 0.5.
double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

/// Smooth 2D noise in [0, 1]: a few random knots, enlarged.
cv::Mat smooth_field(Random& random, int width, int height, int knots) {
    // A knots × knots grid of random values; fewer knots give broader, slower variation once
    // enlarged.
    cv::Mat small(knots, knots, CV_32FC1);
    for (int y = 0; y < knots; ++y)
        for (int x = 0; x < knots; ++x) small.at<float>(y, x) = static_cast<float>(random.unit());
    cv::Mat field;
    // Cubic interpolation turns the coarse grid into a field that changes smoothly across the
    // whole canvas.
    cv::resize(small, field, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return field;
}

/// Softens the large drawing, reduces it by `factor` and makes it a grey 8-bit BGR picture.
cv::Mat finish(const cv::Mat& large, int factor, double softness) {
    cv::Mat soft;
    // The sigma is given in output pixels and multiplied by factor for the large canvas. With
    // factor 4 and softness 0.4, sigma is 1.6 canvas pixels.
    cv::GaussianBlur(large, soft, cv::Size(0, 0), softness * factor);
    cv::Mat reduced;
    // INTER_AREA averages each factor × factor block, so a strand thinner than one output pixel
    // survives as a fainter grey. The canvas is always size × factor, so the division is exact.
    cv::resize(soft, reduced, cv::Size(large.cols / factor, large.rows / factor), 0, 0, cv::INTER_AREA);
    cv::Mat grey;
    // Canvas values of 0..1 map to 0..255; convertTo saturates anything above 1.
    reduced.convertTo(grey, CV_8UC1, 255.0);
    cv::Mat picture;
    cv::cvtColor(grey, picture, cv::COLOR_GRAY2BGR);
    return picture;
}

// reshape(1) makes the three channels one for countNonZero. A column is not continuous, so it is
// cloned before reshaping; a row is, so it is not.
bool border_is_zero(const cv::Mat& picture) {
    const int w = picture.cols, h = picture.rows;
    return cv::countNonZero(picture.row(0).reshape(1)) == 0 && cv::countNonZero(picture.row(h - 1).reshape(1)) == 0 &&
           cv::countNonZero(picture.col(0).clone().reshape(1)) == 0 &&
           cv::countNonZero(picture.col(w - 1).clone().reshape(1)) == 0;
}

/// Draws until the picture keeps clear of its border (a few tries at most).
template <typename Draw>
cv::Mat clear_of_border(const char* what, Draw draw) {
    // Each call to draw takes fresh numbers from random, so the tries differ.
    for (int attempt = 0; attempt < 32; ++attempt) {
        cv::Mat picture = draw();
        // A picture with no lit pixel is rejected as well, not just one touching the border.
        if (border_is_zero(picture) && cv::countNonZero(picture.reshape(1)) > 0) return picture;
    }
    throw std::runtime_error(std::string("no ") + what + " picture kept clear of its border");
}

struct strand_point {
    double x, y;
};

/// A path of smoothly changing curvature from `start`. Near the canvas border it turns back
/// towards the middle, as a strand lying on the film curls; it ends only at `margin`.
std::vector<strand_point> curved_path(Random& random, strand_point start, double heading, double length,
                                      double turning, double size, double margin) {
    // Slow noise along the path that makes the curvature vary instead of tracing a plain arc.
    const SmoothNoise bend(random, length / 3.0, length);
    std::vector<strand_point> path{start};
    // Points lie 0.5 canvas pixels apart; draw_strand relies on this spacing to recover the length
    // from the point count.
    const double step = 0.5;
    double angle = heading;
    for (double s = 0.0; s < length; s += step) {
        // Over the full length the heading turns by roughly `turning` radians, scaled up or down
        // by the bend noise.
        angle += step * (turning / length) * (1.0 + 1.6 * bend.at(s));
        const strand_point& here = path.back();
        // Distance to the nearest canvas edge, less the margin.
        const double room = std::min({here.x, here.y, size - here.x, size - here.y}) - margin;
        // Steering starts once the point is within three margins of the edge.
        if (room < 2.0 * margin) {
            const double towards = std::atan2(size / 2.0 - here.y, size / 2.0 - here.x);
            // remainder wraps the difference into [-π, π], so the strand turns the shorter way
            // towards the centre.
            const double miss = std::remainder(towards - angle, 2.0 * std::numbers::pi);
            // The pull rises from 0 at room = 2·margin to full at room ≤ 0. For example, with
            // margin 10 and room 5 the weight is 0.75, so each step adds 0.5 · 0.75 / 10 = 0.0375
            // of the miss.
            angle += step * miss * (1.0 - std::max(0.0, room) / (2.0 * margin)) / margin;
        }
        const strand_point next{here.x + step * std::cos(angle), here.y + step * std::sin(angle)};
        // The path stops here rather than entering the margin, so it can be shorter than `length`.
        // It always holds at least the start point.
        if (next.x < margin || next.y < margin || next.x > size - margin || next.y > size - margin) break;
        path.push_back(next);
    }
    return path;
}

/// Draws a strand along `path`: `width` in canvas pixels at its middle, tapering at both ends.
void draw_strand(cv::Mat& canvas, Random& random, const std::vector<strand_point>& path, double width,
                 double brightness) {
    // Arc length is recovered from the 0.5-pixel spacing that curved_path uses.
    const double length = 0.5 * static_cast<double>(path.size());
    const SmoothNoise thickness(random, std::max(8.0, length / 5.0), length);
    const SmoothNoise tone(random, std::max(6.0, length / 9.0), length);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const double s = 0.5 * static_cast<double>(i);
        // Taper runs from 0.25 at the ends to 1 at the middle; the 0.4 power keeps it full over
        // most of the length. At s = length/6, sin = 0.5 gives 0.5^0.4 ≈ 0.76, so taper ≈ 0.82.
        const double taper = 0.25 + 0.75 * std::pow(std::sin(std::numbers::pi * s / length), 0.4);
        // The floor of 0.6 canvas pixels keeps the thinnest ends visible after reduction.
        const double radius = std::max(0.6, 0.5 * width * taper * (1.0 + 0.18 * thickness.at(s)));
        const double value = brightness * (0.82 + 0.18 * tone.at(s));
        // With shift 2, the centre and radius are in quarter pixels, hence the factor of 4. Each
        // circle overwrites the pixels it covers rather than adding to them.
        cv::circle(canvas, cv::Point(static_cast<int>(std::lround(path[i].x * 4)), static_cast<int>(std::lround(path[i].y * 4))),
                   static_cast<int>(std::lround(radius * 4)), cv::Scalar(value), cv::FILLED, cv::LINE_8, 2);
    }
}

/// An irregular particle: a polygon of a few random corners whose edges are broken up further,
/// filled with a mottled grey.
void draw_blob(cv::Mat& canvas, const cv::Mat& texture, Random& random, double cx, double cy, double radius,
               double brightness) {
    const int corners = random.integer(6, 12);
    const double stretch = random.uniform(0.55, 1.0);
    const double axis = random.uniform(0.0, std::numbers::pi);
    std::vector<strand_point> outline;
    for (int i = 0; i < corners; ++i) {
        // The jitter of ±0.35 of a sector keeps the corners in angular order, so the outline does
        // not cross itself.
        const double a = 2.0 * std::numbers::pi * (i + random.uniform(-0.35, 0.35)) / corners;
        const double r = radius * random.uniform(0.55, 1.15);
        const double u = r * std::cos(a), v = r * std::sin(a) * stretch;
        outline.push_back({cx + u * std::cos(axis) - v * std::sin(axis), cy + u * std::sin(axis) + v * std::cos(axis)});
    }
    // Two rounds of midpoint displacement make the edges ragged.
    for (int round = 0; round < 2; ++round) {
        std::vector<strand_point> finer;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            // The modulo pairs the last corner with the first, closing the outline.
            const strand_point a = outline[i], b = outline[(i + 1) % outline.size()];
            const double dx = b.x - a.x, dy = b.y - a.y;
            // The midpoint is pushed sideways by up to 14% of the edge length. Each round doubles
            // the point count, so 6 corners become 24 points.
            const double push = random.uniform(-0.14, 0.14);
            finer.push_back(a);
            finer.push_back({(a.x + b.x) / 2.0 - dy * push, (a.y + b.y) / 2.0 + dx * push});
        }
        outline = std::move(finer);
    }
    std::vector<cv::Point> polygon;
    for (const strand_point& p : outline)
        polygon.emplace_back(static_cast<int>(std::lround(4 * p.x)), static_cast<int>(std::lround(4 * p.y)));
    // A separate mask lets the textured fill cover exactly the polygon's inside.
    cv::Mat shape(canvas.size(), CV_8UC1, cv::Scalar(0));
    const cv::Point* contours[] = {polygon.data()};
    const int sizes[] = {static_cast<int>(polygon.size())};
    cv::fillPoly(shape, contours, sizes, 1, cv::Scalar(255), cv::LINE_8, 2);
    // copyTo replaces the canvas inside the mask, so a later blob overwrites an earlier one where
    // they overlap.
    cv::Mat inside = texture * brightness;
    inside.copyTo(canvas, shape);
}

} // namespace

cv::Mat draw_dust(const assets::picture_set_info& set, Random& random) {
    const int size = set.width;
    // The canvas is kept at least about 256 pixels wide. Size 32 gives factor 8 and a 256 canvas;
    // size 128 or more uses 4.
    const int factor = size >= 128 ? 4 : 256 / size;
    const double big = size * factor;
    return clear_of_border("dust", [&] {
        cv::Mat canvas(size * factor, size * factor, CV_32FC1, cv::Scalar(0));
        // If the field stays in 0..1, the mottling ranges from 0.6 to 1.0.
        const cv::Mat texture = smooth_field(random, canvas.cols, canvas.rows, 9) * 0.4 + 0.6;
        const double brightness = random.uniform(0.55, 1.0);
        // The centre sits within ±6% of the middle, leaving room for corners up to 1.15 × radius.
        const double cx = big * (0.5 + random.uniform(-0.06, 0.06));
        const double cy = big * (0.5 + random.uniform(-0.06, 0.06));
        const double radius = big * random.uniform(0.08, 0.2);
        draw_blob(canvas, texture, random, cx, cy, radius, brightness);
        // Crumbs around larger specks.
        const int crumbs = size >= 32 ? random.integer(0, 4) : 0;
        for (int i = 0; i < crumbs; ++i) {
            const double a = random.uniform(0.0, 2.0 * std::numbers::pi);
            // Crumbs lie 18–32% of the canvas away from the centre, beyond most of the main speck.
            const double d = big * random.uniform(0.18, 0.32);
            draw_blob(canvas, texture, random, cx + d * std::cos(a), cy + d * std::sin(a),
                      big * random.uniform(0.02, 0.06), brightness * random.uniform(0.6, 1.0));
        }
        // A lint fibre sticking out of some.
        if (size >= 64 && random.chance(0.35)) {
            const double heading = random.uniform(0.0, 2.0 * std::numbers::pi);
            const auto path = curved_path(random, {cx, cy}, heading, big * random.uniform(0.2, 0.4),
                                          random.uniform(-2.0, 2.0), big, big * 0.08);
            // The width is 0.6–1.2 output pixels, expressed in canvas pixels.
            draw_strand(canvas, random, path, factor * random.uniform(0.6, 1.2), brightness * 0.9);
        }
        return finish(canvas, factor, 0.4);
    });
}

cv::Mat draw_hair(const assets::picture_set_info& set, Random& random) {
    const int size = set.width;
    // The canvas is about 1024 pixels, exactly 1024 when size divides 1024.
    const int factor = 1024 / size;
    const double big = size * factor;
    const double width_scale = size >= 256 ? 1.0 : size >= 128 ? 0.8 : 0.65;
    return clear_of_border("hair", [&] {
        cv::Mat canvas(size * factor, size * factor, CV_32FC1, cv::Scalar(0));
        const double brightness = random.uniform(0.5, 1.0);
        std::vector<strand_point> path;
        // Strands that hit the border early are too short to read as hairs.
        for (int attempt = 0; attempt < 16 && path.size() < static_cast<std::size_t>(big * 0.7); ++attempt) {
            const strand_point start{big * random.uniform(0.2, 0.8), big * random.uniform(0.2, 0.8)};
            path = curved_path(random, start, random.uniform(0.0, 2.0 * std::numbers::pi), big * random.uniform(0.8, 2.0),
                               random.uniform(-5.0, 5.0), big, big * 0.06);
        }
        draw_strand(canvas, random, path, factor * width_scale * random.uniform(0.8, 2.0), brightness);
        // Requiring more than 40 points keeps integer(10, size − 10) a valid range.
        if (random.chance(0.25) && path.size() > 40) {
            // A finer fibre splitting off.
            const strand_point from = path[static_cast<std::size_t>(random.integer(10, static_cast<int>(path.size()) - 10))];
            const auto fibre = curved_path(random, from, random.uniform(0.0, 2.0 * std::numbers::pi),
                                           big * random.uniform(0.15, 0.35), random.uniform(-2.0, 2.0), big, big * 0.08);
            draw_strand(canvas, random, fibre, factor * width_scale * random.uniform(0.5, 0.9), brightness * 0.8);
        }
        return finish(canvas, factor, 0.45);
    });
}

cv::Mat draw_scratch(const assets::picture_set_info& set, Random& random) {
    const int factor = set.width >= 256 ? 4 : 8;
    // Scratch geometry is in output pixels and is scaled by factor·4 only when drawn.
    const double width = set.width, height = set.height;
    const double line_scale = set.width >= 128 ? 1.0 : 0.6;
    return clear_of_border("scratch", [&] {
        cv::Mat canvas(set.height * factor, set.width * factor, CV_32FC1, cv::Scalar(0));
        const auto scratch_line = [&](double x0, double y0, double y1, double line_width, double brightness,
                                      bool broken) {
            const double slope = random.uniform(-0.03, 0.03);
            const SmoothNoise drift(random, height * random.uniform(0.2, 0.5), height);
            // Sideways wander grows with the picture's width, measured against 64 pixels.
            const double drift_amount = random.uniform(0.3, 2.0) * width / 64.0;
            const SmoothNoise thickness(random, random.uniform(10.0, 40.0), height);
            const SmoothNoise tone(random, random.uniform(4.0, 12.0), height);
            const SmoothNoise gaps(random, random.uniform(20.0, 60.0), height);
            // Quarter-pixel steps keep successive circles overlapping.
            for (double y = y0; y <= y1; y += 0.25) {
                const double t = (y - y0) / (y1 - y0);
                // The ends fade in and out over the first and last 6% of the length; at t = 0.03
                // the factor is 0.5.
                double value = brightness * std::clamp(0.78 + 0.3 * tone.at(y), 0.0, 1.0) *
                               smoothstep(0.0, 0.06, t) * smoothstep(0.0, 0.06, 1.0 - t);
                // The line vanishes where the gap noise is at or below -0.7 and is fully present
                // above -0.45.
                if (broken) value *= smoothstep(-0.7, -0.45, gaps.at(y));
                if (value <= 0.0) continue;
                const double x = x0 + slope * (y - y0) + drift_amount * drift.at(y);
                const double radius = std::max(0.15, 0.5 * line_width * (0.65 + 0.35 * thickness.at(y)));
                cv::circle(canvas, cv::Point(static_cast<int>(std::lround(x * factor * 4)), static_cast<int>(std::lround(y * factor * 4))),
                           static_cast<int>(std::lround(radius * factor * 4)), cv::Scalar(value), cv::FILLED, cv::LINE_8, 2);
            }
        };
        const double x0 = width * random.uniform(0.38, 0.62);
        const double y0 = height * random.uniform(0.02, 0.15);
        const double y1 = height * random.uniform(0.85, 0.98);
        scratch_line(x0, y0, y1, line_scale * random.uniform(0.8, 3.0), random.uniform(0.5, 1.0), random.chance(0.5));
        if (random.chance(0.3)) {
            // A fainter companion groove beside it.
            const double offset = random.uniform(2.0, 8.0) * line_scale * (random.chance(0.5) ? 1.0 : -1.0);
            // One end falls in the first half and the other in the second, so the companion always
            // spans the scratch's middle.
            const double a = random.uniform(y0, (y0 + y1) / 2.0), b = random.uniform((y0 + y1) / 2.0, y1);
            scratch_line(x0 + offset, a, b, line_scale * random.uniform(0.5, 1.5), random.uniform(0.3, 0.6), true);
        }
        return finish(canvas, factor, 0.4);
    });
}

} // namespace korvell::asset_gen
