#pragma once

// A synthetic test card for before/after pictures of the effects, and a PNG writer for them.
// The card is display-referred float RGBA in [0, 1] with features that show what an effect did:
// a grid (shifts, turns, warps), six colour patches (colour changes), a grey ramp (tone
// changes), a centred circle (aspect and zoom) and an F near the top-left corner (flips and turns).

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace korvell::test {

/// A width x height card, rows top to bottom, RGBA per pixel; alpha is 1.
inline std::vector<float> test_card(int width, int height) {
    std::vector<float> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float cell = std::max(4.0f, std::round(h / 12.0f));
    const float radius = 0.35f * std::min(w, h);
    const float line = std::max(1.0f, std::round(h / 270.0f));
    static const float patches[6][3] = {{0.8f, 0.1f, 0.1f}, {0.1f, 0.7f, 0.1f}, {0.1f, 0.2f, 0.85f},
                                        {0.1f, 0.75f, 0.8f}, {0.8f, 0.15f, 0.75f}, {0.9f, 0.85f, 0.1f}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            float r = 0.18f, g = 0.18f, b = 0.2f;
            const float gx = std::fmod(fx, cell), gy = std::fmod(fy, cell);
            if (gx < line || gy < line) r = g = b = 0.45f;
            // The circle's ring about the centre.
            const float d = std::hypot(fx - 0.5f * w, fy - 0.5f * h);
            if (std::fabs(d - radius) < 1.5f * line) r = g = b = 0.9f;
            // Colour patches along the upper third, a grey ramp along the lower sixth.
            const float pw = w / 8.0f;
            const int patch = static_cast<int>((fx - pw) / pw);
            if (fy > 0.2f * h && fy < 0.35f * h && fx > pw && patch < 6) {
                r = patches[patch][0];
                g = patches[patch][1];
                b = patches[patch][2];
            }
            if (fy > 0.75f * h && fy < 0.88f * h && fx > 0.1f * w && fx < 0.9f * w)
                r = g = b = (fx - 0.1f * w) / (0.8f * w);
            // An F near the top-left corner: reads wrong when flipped, turned or mirrored.
            const float fx0 = 0.5f * cell, fy0 = 0.5f * cell, stroke = 2.0f * line;
            const bool stem = fx >= fx0 && fx < fx0 + stroke && fy >= fy0 && fy < fy0 + 2.0f * cell;
            const bool top = fy >= fy0 && fy < fy0 + stroke && fx >= fx0 && fx < fx0 + 1.2f * cell;
            const bool middle = fy >= fy0 + 0.9f * cell && fy < fy0 + 0.9f * cell + stroke && fx >= fx0 &&
                                fx < fx0 + 0.8f * cell;
            if (stem || top || middle) {
                r = 1.0f;
                g = 0.6f;
                b = 0.0f;
            }
            float* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 1.0f;
        }
    return pixels;
}

/// Writes RGBA float pixels as a 16-bit RGB PNG `<folder>/<name>.png` (alpha dropped, values
/// clamped to [0, 1]), creating the folder and its parent. False when the file cannot be written.
inline bool write_picture(const std::string& folder, const std::string& name, int width, int height,
                          const std::vector<float>& rgba) {
    const auto slash = folder.rfind('/');
    if (slash != std::string::npos) ::mkdir(folder.substr(0, slash).c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    cv::Mat image(height, width, CV_16UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            auto& out = image.at<cv::Vec3w>(y, x);
            for (int c = 0; c < 3; ++c) {
                const float v = std::isnan(p[c]) ? 0.0f : std::clamp(p[c], 0.0f, 1.0f);
                out[2 - c] = static_cast<unsigned short>(std::lround(v * 65535.0f));
            }
        }
    return cv::imwrite(folder + "/" + name + ".png", image);
}

/// Writes `<pictures>/<effect>/before.png` and `after.png`; a failure to write fails the test.
inline void write_before_after(const std::string& pictures, const std::string& effect, int width, int height,
                               const std::vector<float>& before, const std::vector<float>& after) {
    const std::string folder = pictures + "/" + effect;
    EXPECT_TRUE(write_picture(folder, "before", width, height, before)) << folder;
    EXPECT_TRUE(write_picture(folder, "after", width, height, after)) << folder;
}

} // namespace korvell::test
