#pragma once

// Renders through this build's plug-in for the panels' render tests, and the pictures they leave
// in the build folder for a person to look at.

#include "tests/framework/support/TestCard.h"
#include "tests/ofx/contexts/PanelTest.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvell::test {

/// The bundle name of this build's plug-in.
inline constexpr const char* plugin_bundle = "KorvellVarmontBreathOpenCL_x86_64_v7";

/// The test card as a host frame.
inline ofx::host::Frame card_frame(int width, int height) {
    ofx::host::Frame frame(width, height);
    frame.pixels = test_card(width, height);
    return frame;
}

/// An instance of this build's plug-in over the test card with film breath, gate weave, film
/// damage and overscan switched off, so that only the effect a test switches on moves.
inline std::unique_ptr<ofx::host::Instance> still_instance(PluginHost& t, int width, int height) {
    auto instance = t.instance(card_frame(width, height));
    if (!instance) return nullptr;
    for (const char* name : {"filmBreathEnabled", "gateWeaveEnabled", "filmDamageEnabled", "overscanEnabled"})
        if (instance->set_param(name, "false") != kOfxStatReplyDefault) return nullptr;
    return instance;
}

/// Sets each (name, value) as the user would; false at the first that fails.
inline bool set_params(ofx::host::Instance& instance,
                       const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values)
        if (instance.set_param(name, value) != kOfxStatReplyDefault) return false;
    return true;
}

/// Renders the frames at times 0, 1, ... in order, one at a time; an empty list when one fails.
inline std::vector<ofx::host::Frame> render_frames(ofx::host::Instance& instance, int count) {
    std::vector<ofx::host::Frame> frames;
    for (int i = 0; i < count; ++i) {
        ofx::host::RenderRequest request;
        request.time = i;
        ofx::host::RenderResult result = instance.render(request);
        EXPECT_EQ(result.status, kOfxStatOK) << "frame " << i;
        if (result.status != kOfxStatOK) return {};
        frames.push_back(std::move(result.output));
    }
    return frames;
}

/// An instance of the module with every panel over `frame`, with what moves from frame to frame or
/// adds noise (film breath, gate weave, film damage, grain) and the framing (overscan, vignette)
/// switched off where the module has them, so that only the effect a test switches on changes the
/// picture.
inline std::unique_ptr<ofx::host::Instance> quiet_instance(PluginHost& t, const ofx::host::Frame& frame) {
    auto instance = t.instance(frame);
    if (!instance) return nullptr;
    for (const char* name : {"filmBreathEnabled", "gateWeaveEnabled", "filmDamageEnabled", "grainEnabled",
                             "overscanEnabled", "vignetteEnabled"})
        if (instance->effect().params.find(name) && instance->set_param(name, "false") != kOfxStatReplyDefault)
            return nullptr;
    return instance;
}

/// The frame at time 0; an empty frame when the render fails.
inline ofx::host::Frame render_still(ofx::host::Instance& instance) {
    auto frames = render_frames(instance, 1);
    return frames.empty() ? ofx::host::Frame{} : std::move(frames.front());
}

/// A dark frame (0.05) with two squares of side `side`, centred on the middle row: a white one a
/// quarter of the way across and a grey one (0.3) three quarters of the way across, so that
/// the glows of the highlights show beside a square too dark to glow.
inline ofx::host::Frame highlight_frame(int width, int height, int side) {
    ofx::host::Frame frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = frame.row(y) + x * 4;
            const auto in_square = [&](int cx) {
                return std::abs(2 * x - 2 * cx + 1) <= side && std::abs(2 * y - height + 1) <= side;
            };
            const float level = in_square(width / 4) ? 1.0f : in_square(3 * width / 4) ? 0.3f : 0.05f;
            p[0] = p[1] = p[2] = level;
            p[3] = 1.0f;
        }
    return frame;
}

/// The mean of channel `c` over the pixels whose distance (the larger of the horizontal and the
/// vertical one) from the pixel centre (cx - 0.5, cy - 0.5) lies in (inner, outer]: a square ring.
inline double ring_mean(const ofx::host::Frame& frame, int c, int cx, int cy, double inner, double outer) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const double d = std::max(std::abs(x + 0.5 - cx), std::abs(y + 0.5 - cy));
            if (d <= inner || d > outer) continue;
            sum += frame.row(y)[x * 4 + c];
            ++count;
        }
    return count ? sum / count : 0.0;
}

/// The mean of red, green and blue over the frame.
inline double mean_level(const ofx::host::Frame& frame) {
    double sum = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4)
        sum += frame.pixels[i] + frame.pixels[i + 1] + frame.pixels[i + 2];
    return sum / (3.0 * static_cast<double>(frame.pixels.size() / 4));
}

/// The frame's luminance as a single-channel float picture, rows top to bottom.
inline cv::Mat luminance(const ofx::host::Frame& frame) {
    cv::Mat out(frame.height, frame.width, CV_32F);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const float* p = frame.row(y) + x * 4;
            out.at<float>(y, x) = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        }
    return out;
}

/// The part of a frame at (x, y), `width` x `height`, enlarged `factor` times without smoothing,
/// so that shifts of a pixel show.
inline ofx::host::Frame enlarged_crop(const ofx::host::Frame& frame, int x, int y, int width, int height,
                                      int factor) {
    ofx::host::Frame out(width * factor, height * factor);
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox)
            std::copy_n(frame.row(y + oy / factor) + (x + ox / factor) * 4, 4, out.row(oy) + ox * 4);
    return out;
}

/// Writes frames of one size side by side, a gap of mid grey between them, as
/// <pictures>/panels/<name>.png.
inline void write_strip(const std::string& name, const std::vector<ofx::host::Frame>& frames) {
    ASSERT_FALSE(frames.empty());
    const int gap = 4, width = frames.front().width;
    const int count = static_cast<int>(frames.size());
    ofx::host::Frame strip((width + gap) * count - gap, frames.front().height);
    std::fill(strip.pixels.begin(), strip.pixels.end(), 0.5f);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < strip.height; ++y)
            std::copy_n(frames[static_cast<std::size_t>(i)].row(y), width * 4, strip.row(y) + i * (width + gap) * 4);
    write_panel_picture(name, strip);
}

} // namespace korvell::test
