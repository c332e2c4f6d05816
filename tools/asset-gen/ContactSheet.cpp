/*
 * Builds the contact sheet for the generated picture sets. thumbnails_of chooses how many pictures
 * of each set to show, and thumbnail shrinks each one. detail_crop cuts a full-size region from a
 * set's first picture for kinds whose detail shrinking would hide. write_contact_sheet places
 * labelled cells four to a row, flows the crops below and writes the image. Cell s takes its label
 * from assets::picture_sets[s], so thumbnails must come in that table's order.
 */
#include "tools/asset-gen/ContactSheet.h"

#include "tools/asset-gen/Pictures.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <stdexcept>

namespace korvell::asset_gen {
namespace {

// Each cell is 620x150 and four fit a row, so the sheet is 2480 pixels wide.
constexpr int cell_width = 620;
constexpr int cell_height = 150;
constexpr int columns = 4;

/// BGR over a checkerboard, so transparency shows.
cv::Mat over_checkerboard(const cv::Mat& bgra) {
    cv::Mat out(bgra.size(), CV_8UC3);
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x) {
            const cv::Vec4b p = bgra.at<cv::Vec4b>(y, x);
            const double a = p[3] / 255.0;
            const double board = ((x / 8 + y / 8) % 2) ? 150.0 : 200.0;
            for (int c = 0; c < 3; ++c)
                out.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<std::uint8_t>(p[c] * a + board * (1.0 - a));
        }
    return out;
}

} // namespace

// Damage kinds get fixed counts that do not depend on set.count. Every other kind shows at most
// two, fewer when the set is smaller.
int thumbnails_of(const assets::picture_set_info& set) {
    switch (set.kind) {
    case assets::picture_kind::dust:
    case assets::picture_kind::hairs: return 8;
    case assets::picture_kind::scratches: return 10;
    case assets::picture_kind::perforation: return 4;
    default: return std::min(set.count, 2);
    }
}

cv::Mat thumbnail(const assets::picture_set_info& set, const cv::Mat& picture) {
    cv::Mat reduced;
    // Three-channel pictures are taken as damage pictures and drawn without a checkerboard.
    if (picture.channels() == 3) {
        // Damage pictures: squares at one common size, scratches at one height.
        const cv::Size size = set.width == set.height ? cv::Size(60, 60)
                                                      : cv::Size(std::max(1, 110 * set.width / set.height), 110);
        // Nearest-neighbour when enlarging keeps hard edges; area averaging when shrinking.
        cv::resize(picture, reduced, size, 0, 0, size.width > picture.cols ? cv::INTER_NEAREST : cv::INTER_AREA);
        return reduced;
    }
    // Fits inside 220x110 keeping the aspect ratio, e.g. 1000 columns by 500 rows scales by 0.22
    // to 220x110.
    const double scale = std::min(110.0 / picture.rows, 220.0 / picture.cols);
    cv::resize(picture, reduced,
               cv::Size(std::max(1, static_cast<int>(picture.cols * scale)), std::max(1, static_cast<int>(picture.rows * scale))),
               0, 0, cv::INTER_AREA);
    return over_checkerboard(reduced);
}

cv::Mat detail_crop(const assets::picture_set_info& set, int index, const cv::Mat& picture) {
    // Only a set's first picture gets a crop.
    if (index != 0) return {};
    if (set.kind == assets::picture_kind::gate_shape) {
        const window_rect w = gate_window(set.gate);
        // A 300x300 square from 60 pixels left of the gate window, clipped to the picture so it
        // cannot reach outside.
        const cv::Rect area(static_cast<int>(w.left) - 60, 0, 300, 300);
        return over_checkerboard(picture(area & cv::Rect(0, 0, picture.cols, picture.rows)));
    }
    if (set.kind == assets::picture_kind::perforation) {
        // From just above the first hole.
        cv::Mat alpha;
        cv::extractChannel(picture, alpha, 3);
        // Finds the first row with any non-transparent pixel; a fully transparent picture leaves
        // first at its row count.
        int first = 0;
        while (first < alpha.rows && cv::countNonZero(alpha.row(first)) == 0) ++first;
        // Starts 40 rows above that row, clamped so a 360-row window fits, e.g. first 100 gives
        // top 60.
        const int top = std::clamp(first - 40, 0, std::max(0, picture.rows - 360));
        return over_checkerboard(picture(cv::Rect(0, top, std::min(picture.cols, 640), std::min(picture.rows, 360))));
    }
    // A fixed window from x 0 to 260 and y 100 to 400, so legend pictures must be at least that
    // large.
    if (set.kind == assets::picture_kind::legend_scale || set.kind == assets::picture_kind::legend_gradient)
        return over_checkerboard(picture(cv::Rect(0, 100, 260, 300)));
    return {};
}

void write_contact_sheet(const std::filesystem::path& file, const std::vector<std::vector<cv::Mat>>& thumbnails,
                         const std::vector<cv::Mat>& details) {
    // Rows of cells, rounded up: 10 sets need 3 rows.
    const int rows = static_cast<int>((thumbnails.size() + columns - 1) / columns);
    const int sheet_width = columns * cell_width;
    // Details flow left to right in rows below the cells.
    std::vector<cv::Point> places;
    // Details start 10 pixels below the cells. One wraps to a new line when it would pass the
    // sheet's width, unless it is first on its line.
    int x = 0, y = rows * cell_height + 10, row_height = 0;
    for (const cv::Mat& d : details) {
        if (x > 0 && x + d.cols > sheet_width) {
            x = 0;
            y += row_height + 10;
            row_height = 0;
        }
        places.emplace_back(x, y);
        x += d.cols + 10;
        row_height = std::max(row_height, d.rows);
    }
    // Tall enough for the last detail line plus a margin; with no details, the cells plus 20
    // pixels.
    cv::Mat sheet(y + row_height + 10, sheet_width, CV_8UC3, cv::Scalar(60, 60, 60));
    for (std::size_t s = 0; s < thumbnails.size(); ++s) {
        // Cell origin, inset 6 pixels from the left and 4 from the top.
        const int x0 = static_cast<int>(s % columns) * cell_width + 6;
        const int y0 = static_cast<int>(s / columns) * cell_height + 4;
        cv::putText(sheet, std::string(assets::picture_sets[s].name), cv::Point(x0, y0 + 14), cv::FONT_HERSHEY_SIMPLEX,
                    0.45, cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
        int tx = x0, ty = y0 + 22;
        for (const cv::Mat& t : thumbnails[s]) {
            if (t.empty()) continue;
            // Wraps when the thumbnail would come within 10 pixels of the cell's right edge. The
            // new line drops by this thumbnail's height plus 4.
            if (tx + t.cols > x0 + cell_width - 10) {
                tx = x0;
                ty += t.rows + 4;
            }
            // The first thumbnail that would spill below the cell ends the set; the rest are not
            // drawn.
            if (ty + t.rows > y0 + cell_height) break;
            t.copyTo(sheet(cv::Rect(tx, ty, t.cols, t.rows)));
            tx += t.cols + 4;
        }
    }
    for (std::size_t i = 0; i < details.size(); ++i)
        details[i].copyTo(sheet(cv::Rect(places[i].x, places[i].y, details[i].cols, details[i].rows)));
    // A failed write throws, naming the file.
    if (!cv::imwrite(file.string(), sheet)) throw std::runtime_error("cannot write " + file.string());
}

} // namespace korvell::asset_gen
