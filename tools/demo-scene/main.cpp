// korvell-demo-scene PATTERN COUNT
// Draws the demo's stand-in clip when the street scene cannot be downloaded: a fixed camera on a
// street of house fronts under an evening sky, with walkers and a car passing at their own
// speeds, as 8-bit 768x576 PNG files frame 1 to COUNT ('#' in PATTERN becomes the four-digit
// frame number). The same frames on every machine.
#include "tools/ofx-host/Frame.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int width = 768;
constexpr int height = 576;
// Rows above the horizon hold sky and house fronts; the walkers' feet sit 24 to 36 rows below it.
constexpr int horizon = 330;

/// The still part of the scene: sky, house fronts with windows, pavement and road.
cv::Mat street() {
    cv::Mat scene(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        // t runs from 0 to 1 inside each band: from the top row to the horizon for the sky, and
        // from the horizon to the bottom row for the ground.
        const double t = y < horizon ? static_cast<double>(y) / horizon : static_cast<double>(y - horizon) / (height - horizon);
        // Colours are in OpenCV's BGR order; the sky runs from (200,150,110) at the top to
        // (140,170,200) at the horizon, and the ground from (90,95,100) to (120,125,130).
        const cv::Vec3b colour = y < horizon ? cv::Vec3b(static_cast<uchar>(200 - 60 * t), static_cast<uchar>(150 + 20 * t),
                                                         static_cast<uchar>(110 + 90 * t))
                                             : cv::Vec3b(static_cast<uchar>(90 + 30 * t), static_cast<uchar>(95 + 30 * t),
                                                         static_cast<uchar>(100 + 30 * t));
        scene.row(y).setTo(colour);
    }
    // A fixed seed gives the same houses and windows on every run.
    cv::RNG rng(7);
    for (int x = 0; x < width;) {
        // cv::RNG::uniform excludes its upper bound, so widths are 70 to 149 and roofs start at
        // rows 90 to 219; each front reaches down to the horizon.
        const int w = rng.uniform(70, 150), top = rng.uniform(90, 220);
        const cv::Scalar wall(rng.uniform(60, 150), rng.uniform(70, 140), rng.uniform(90, 170));
        cv::rectangle(scene, cv::Rect(x, top, w, horizon - top), wall, cv::FILLED);
        // Windows are 18x25 on a grid of 30 columns by 40 rows, kept clear of the front's edges
        // and of the last 20 rows above the horizon; on average one in three is lit.
        for (int wy = top + 15; wy + 25 < horizon - 20; wy += 40)
            for (int wx = x + 10; wx + 18 < x + w - 6; wx += 30)
                cv::rectangle(scene, cv::Rect(wx, wy, 18, 25),
                              rng.uniform(0, 3) == 0 ? cv::Scalar(90, 200, 240) : cv::Scalar(50, 45, 40), cv::FILLED);
        // Fronts are separated by a gap of 0 to 11 columns; the last front may run past the right
        // edge, where cv::rectangle clips it.
        x += w + rng.uniform(0, 12);
    }
    // A 40-row pavement lies below the horizon, then the road, with 48-column lane dashes every 96
    // columns at row 470.
    cv::rectangle(scene, cv::Rect(0, horizon, width, 40), cv::Scalar(150, 155, 160), cv::FILLED);
    for (int x = 0; x < width; x += 96) cv::rectangle(scene, cv::Rect(x, 470, 48, 6), cv::Scalar(220, 220, 220), cv::FILLED);
    // Fine texture, so grain and softening have something to act on.
    cv::Mat noise(height, width, CV_8UC3);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(6));
    cv::Mat signed_scene;
    scene.convertTo(signed_scene, CV_16SC3);
    cv::Mat signed_noise;
    noise.convertTo(signed_noise, CV_16SC3);
    // The sum is taken in 16-bit signed values, and convertTo back to 8 bits saturates it to
    // 0..255.
    cv::Mat textured = signed_scene + signed_noise;
    textured.convertTo(scene, CV_8UC3);
    return scene;
}

void walker(cv::Mat& frame, double x, int feet, double phase, const cv::Scalar& coat) {
    const int cx = static_cast<int>(std::lround(x));
    // stride swings between -8 and 8 with the phase, e.g. a phase of pi/2 gives 8; the legs fan
    // out from the hip, 30 rows above the feet.
    const int stride = static_cast<int>(std::lround(8 * std::sin(phase)));
    cv::line(frame, {cx, feet - 30}, {cx - stride, feet}, cv::Scalar(40, 40, 40), 5, cv::LINE_AA);
    cv::line(frame, {cx, feet - 30}, {cx + stride, feet}, cv::Scalar(40, 40, 40), 5, cv::LINE_AA);
    // The coat spans 70 to 28 rows above the feet, and the head is centred 80 rows above them with
    // radius 9.
    cv::rectangle(frame, cv::Rect(cx - 9, feet - 70, 18, 42), coat, cv::FILLED, cv::LINE_AA);
    cv::circle(frame, {cx, feet - 80}, 9, cv::Scalar(150, 175, 215), cv::FILLED, cv::LINE_AA);
}

void car(cv::Mat& frame, double x) {
    const int cx = static_cast<int>(std::lround(x));
    // Body rows run from 420 to 464 with the cabin above them, and the wheels are centred at row
    // 466 with radius 16.
    cv::rectangle(frame, cv::Rect(cx - 80, 420, 160, 45), cv::Scalar(40, 40, 170), cv::FILLED, cv::LINE_AA);
    cv::rectangle(frame, cv::Rect(cx - 50, 392, 95, 30), cv::Scalar(40, 40, 150), cv::FILLED, cv::LINE_AA);
    cv::rectangle(frame, cv::Rect(cx - 42, 398, 36, 20), cv::Scalar(200, 180, 150), cv::FILLED);
    cv::rectangle(frame, cv::Rect(cx + 2, 398, 36, 20), cv::Scalar(200, 180, 150), cv::FILLED);
    for (int wheel : {-48, 48}) cv::circle(frame, {cx + wheel, 466}, 16, cv::Scalar(25, 25, 25), cv::FILLED, cv::LINE_AA);
}

} // namespace

int main(int argc, char** argv) {
    int count = 0;
    // atoi yields 0 for text that is not a number, so such a COUNT is refused along with zero and
    // negatives.
    if (argc != 3 || (count = std::atoi(argv[2])) <= 0) {
        std::fprintf(stderr, "usage: korvell-demo-scene PATTERN COUNT\n");
        return 2;
    }
    const cv::Mat background = street();
    for (int f = 1; f <= count; ++f) {
        cv::Mat frame = background.clone();
        // t is 0 for frame 1, so each figure starts at its listed position.
        const double t = f - 1;
        // Each walker has its own speed in pixels per frame; the second one walks leftward.
        walker(frame, 120 + 2.2 * t, horizon + 30, 0.45 * t, cv::Scalar(60, 90, 40));
        walker(frame, 620 - 1.6 * t, horizon + 36, 0.38 * t + 1, cv::Scalar(30, 30, 120));
        walker(frame, 340 + 1.1 * t, horizon + 24, 0.30 * t + 2, cv::Scalar(120, 60, 60));
        // Frame 1 puts the car's centre at -100, off the left edge; from frame 9 on, fmod keeps
        // the centre in [0, 968), so the car keeps crossing.
        car(frame, std::fmod(-100 + 14.0 * t, width + 200.0));
        const std::string path = korvell::ofx::host::frame_path(argv[1], f);
        // The first file that cannot be written stops the run with status 1, and earlier frames
        // stay written.
        if (!cv::imwrite(path, frame)) {
            std::fprintf(stderr, "korvell-demo-scene: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
