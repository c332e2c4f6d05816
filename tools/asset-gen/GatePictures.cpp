// Gate shapes: the metal of the film gate seen from the scanner, opaque black around the frame
// window. A filed gate edge is never perfectly straight, and it sits outside the focal plane, so
// the outline wanders by a pixel or two, carries a few nicks and burrs, and is soft.

#include "tools/asset-gen/Pictures.h"

#include "framework/gate/GatePictureTables.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace korvell::asset_gen {
namespace {

struct shape_look {
    double blur_sigma;   // softness of the edge, scan pixels
    double wave;         // slow waviness of the edge
    double ripple;       // filing marks
    double grain;        // fine roughness
    int nicks;           // most nicks and burrs along the outline
};

shape_look look_of(int style) {
    switch (style) {
    case assets::shape_sharp: return {1.2, 1.2, 0.5, 0.2, 6};
    case assets::shape_rounded: return {2.2, 2.0, 0.7, 0.3, 9};
    default: return {1.6, 1.7, 0.6, 0.25, 8};
    }
}

struct outline_point {
    double x, y;
    /// Unit normal pointing away from the window, into the metal.
    double nx, ny;
    /// Arc length from the start of the outline.
    double s;
};

struct outline {
    std::vector<outline_point> points;
    double length;
};

/// The rounded-rectangle outline of the window, one point every `step` pixels, clockwise from
/// the left end of the top edge.
outline window_outline(const window_rect& w, double radius, double step) {
    const double r = std::min({radius, (w.right - w.left) / 2.0, (w.bottom - w.top) / 2.0});
    std::vector<outline_point> points;
    double s = 0.0;
    const auto edge = [&](double x0, double y0, double x1, double y1, double nx, double ny) {
        const double length = std::hypot(x1 - x0, y1 - y0);
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / n;
            points.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, nx, ny, s + length * t});
        }
        s += length;
    };
    const auto arc = [&](double cx, double cy, double from) {
        if (r <= 0.0) return;
        const double length = r * std::numbers::pi / 2.0;
        const int n = std::max(2, static_cast<int>(std::ceil(length / step)));
        for (int i = 0; i < n; ++i) {
            const double a = from + (std::numbers::pi / 2.0) * i / n;
            points.push_back({cx + r * std::cos(a), cy + r * std::sin(a), std::cos(a), std::sin(a), s + length * i / n});
        }
        s += length;
    };
    const double half = std::numbers::pi / 2.0;
    edge(w.left + r, w.top, w.right - r, w.top, 0.0, -1.0);
    arc(w.right - r, w.top + r, -half);
    edge(w.right, w.top + r, w.right, w.bottom - r, 1.0, 0.0);
    arc(w.right - r, w.bottom - r, 0.0);
    edge(w.right - r, w.bottom, w.left + r, w.bottom, 0.0, 1.0);
    arc(w.left + r, w.bottom - r, half);
    edge(w.left, w.bottom - r, w.left, w.top + r, -1.0, 0.0);
    arc(w.left + r, w.top + r, 2.0 * half);
    return {std::move(points), s};
}

} // namespace

cv::Mat draw_gate_shape(const assets::picture_set_info& set, Random& random) {
    const window_rect window = gate_window(set.gate);
    const float radius = gate_tables::gates[static_cast<std::size_t>(set.gate)].corner_radius[static_cast<std::size_t>(set.style)];
    const shape_look look = look_of(set.style);

    const auto [outline, perimeter] = window_outline(window, radius, 2.0);
    const SmoothNoise wave(random, 700.0, perimeter, perimeter);
    const SmoothNoise ripple(random, 60.0, perimeter, perimeter);
    const SmoothNoise grain(random, 7.0, perimeter, perimeter);

    struct bump { double s, sigma, depth; };
    std::vector<bump> bumps(static_cast<std::size_t>(random.integer(1, look.nicks)));
    for (bump& b : bumps) {
        b.s = random.uniform(0.0, perimeter);
        b.sigma = random.uniform(3.0, 22.0);
        // Outward: a nick filed into the metal; inward: a burr standing into the window.
        b.depth = random.uniform(1.5, 5.0) * (random.chance(0.5) ? 1.0 : -1.0);
    }

    constexpr int shift = 3;
    constexpr double scale = 1 << shift;
    std::vector<cv::Point> polygon;
    polygon.reserve(outline.size());
    for (const outline_point& p : outline) {
        double d = look.wave * wave.at(p.s) + look.ripple * ripple.at(p.s) + look.grain * grain.at(p.s);
        for (const bump& b : bumps) {
            double distance = std::fabs(p.s - b.s);
            distance = std::min(distance, perimeter - distance);
            d += b.depth * std::exp(-0.5 * (distance / b.sigma) * (distance / b.sigma));
        }
        polygon.emplace_back(static_cast<int>(std::lround((p.x + p.nx * d) * scale)),
                             static_cast<int>(std::lround((p.y + p.ny * d) * scale)));
    }

    cv::Mat alpha(set.height, set.width, CV_8UC1, cv::Scalar(255));
    const cv::Point* contours[] = {polygon.data()};
    const int sizes[] = {static_cast<int>(polygon.size())};
    cv::fillPoly(alpha, contours, sizes, 1, cv::Scalar(0), cv::LINE_AA, shift);

    // Debris caught on the edge, standing a few pixels into the window.
    const int debris = random.integer(0, 2);
    for (int i = 0; i < debris; ++i) {
        const outline_point& p = outline[static_cast<std::size_t>(random.integer(0, static_cast<int>(outline.size()) - 1))];
        const double r = random.uniform(2.0, 6.0);
        const double inward = r * random.uniform(0.2, 0.7);
        const cv::Point centre(static_cast<int>(std::lround((p.x - p.nx * inward) * scale)),
                               static_cast<int>(std::lround((p.y - p.ny * inward) * scale)));
        const cv::Size axes(static_cast<int>(r * scale), static_cast<int>(r * random.uniform(0.5, 1.0) * scale));
        cv::ellipse(alpha, centre, axes, random.uniform(0.0, 180.0), 0.0, 360.0, cv::Scalar(255), cv::FILLED,
                    cv::LINE_AA, shift);
    }

    cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), look.blur_sigma);

    cv::Mat picture(set.height, set.width, CV_8UC4, cv::Scalar::all(0));
    const int to_alpha[] = {0, 3};
    cv::mixChannels(&alpha, 1, &picture, 1, to_alpha, 1);
    return picture;
}

cv::Mat draw_gate_empty(const assets::picture_set_info& set) {
    return cv::Mat(set.height, set.width, CV_8UC4, cv::Scalar::all(0));
}

} // namespace korvell::asset_gen
