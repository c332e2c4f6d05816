#pragma once

// A film gate of small pictures made in the test, for the gate cache, the assembler and the
// overscan tests: the colours of its pictures tell which variant (and which perforation list) a
// result was made from, and its border differs left and right, so a mirror shows.

#include "framework/assets/ImageList.h"
#include "framework/gate/OverscanBundleDefinition.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvell::test {

/// A PNG of 8-bit RGBA pixels, `pixel(x, y)` giving {r, g, b, a}.
template <typename Pixel>
std::vector<std::uint8_t> png_picture(int width, int height, Pixel pixel) {
    cv::Mat image(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 4> c = pixel(x, y);
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]),
                                                  static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[3]));
        }
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", image, bytes);
    return bytes;
}

struct synthetic_gate_options {
    std::string id = "test_gate";
    int shape_variants = 1;
    int perforation_variants = 1;
    /// Sides of the perforation strips.
    bool left = true;
    bool right = true;
    float exposure_offset = 0.0f;
    /// The shape's pictures are bytes that are no picture.
    bool broken_shape = false;
};

/// Scan 80 x 44 with the frame window from (12, 2) to (68, 42); perforation strips 20 x 44.
///
/// Shape variant i: transparent inside the window; outside it opaque, red 16 (i + 1), green 40 on
/// the left half and 200 on the right half, blue 0. Perforation variant i: a uniform colour (red
/// 200, green 16 (i + 1), blue 0 in the negative list and 100 in the positive one), transparent
/// but for an opaque hole at x 4 to 11, y 10 to 19. Uniform colours survive resampling and blurs,
/// so any pixel of a result names its variant.
class SyntheticGate {
public:
    static constexpr int scan_width = 80, scan_height = 44, strip_width = 20;
    static constexpr int window_left = 12, window_top = 2, window_right = 68, window_bottom = 42;

    explicit SyntheticGate(const synthetic_gate_options& options = {}) {
        for (int i = 0; i < options.shape_variants; ++i) {
            if (options.broken_shape) {
                shapes_.push_back({1, 2, 3, 4, 5, 6, 7, 8});
                continue;
            }
            shapes_.push_back(png_picture(scan_width, scan_height, [i](int x, int y) -> std::array<int, 4> {
                const bool inside = x >= window_left && x < window_right && y >= window_top && y < window_bottom;
                if (inside) return {0, 0, 0, 0};
                return {16 * (i + 1), x < scan_width / 2 ? 40 : 200, 0, 255};
            }));
        }
        for (int i = 0; i < options.perforation_variants; ++i) {
            for (const int blue : {0, 100}) {
                (blue == 0 ? negative_ : positive_).push_back(
                    png_picture(strip_width, scan_height, [i, blue](int x, int y) -> std::array<int, 4> {
                        const bool hole = x >= 4 && x < 12 && y >= 10 && y < 20;
                        return {200, 16 * (i + 1), blue, hole ? 255 : 0};
                    }));
            }
        }
        auto definition = std::make_shared<OverscanBundleDefinition>();
        definition->id = options.id;
        definition->name = options.id;
        definition->modes = {0, 1};
        definition->aspect_ratio = 1.4f;
        definition->points = {math::float2{80.0f, 44.0f}, math::float2{12.0f, 2.0f}, math::float2{12.0f, 42.0f},
                              math::float2{68.0f, 42.0f}, math::float2{68.0f, 2.0f}};
        OverscanPatchDefinition shape;
        shape.state.name = "Neat Normal";
        shape.state.id = "film_gate_neat_normal";
        shape.images = &shapes_;
        shape.left = shape.right = true;
        definition->shapes = {shape};
        definition->negative_perforation.images = &negative_;
        definition->negative_perforation.left = options.left;
        definition->negative_perforation.right = options.right;
        definition->positive_perforation = definition->negative_perforation;
        definition->positive_perforation.images = &positive_;
        definition->exposure_offset = options.exposure_offset;
        definition_ = std::move(definition);
    }
    SyntheticGate(const SyntheticGate&) = delete;
    SyntheticGate& operator=(const SyntheticGate&) = delete;

    std::shared_ptr<const OverscanBundleDefinition> definition() const { return definition_; }

    /// The variant a shape colour came from (red 16 (i + 1) / 256).
    static int shape_variant(float red) { return static_cast<int>(std::lround(red * 16.0f)) - 1; }
    /// The variant a perforation colour came from (green 16 (i + 1) / 256).
    static int perforation_variant(float green) { return static_cast<int>(std::lround(green * 16.0f)) - 1; }

private:
    ImageList shapes_;
    ImageList negative_;
    ImageList positive_;
    std::shared_ptr<const OverscanBundleDefinition> definition_;
};

} // namespace korvell::test
