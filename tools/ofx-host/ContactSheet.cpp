/*
 * Builds a contact sheet from an ordered list of frame times. The constructor picks up to
 * `columns` of those times, evenly spread. Rendering threads call add with each frame's source and
 * result, and the sheet keeps reduced copies only for the times it shows. write is called once
 * every shown time has been added: it lays the cells out left to right, each with a label, the
 * source and then the result below it. It returns an error instead if any shown time is missing.
 */
#include "tools/ofx-host/ContactSheet.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace korvell::ofx::host {

namespace {

constexpr int gap = 8;
constexpr int label_height = 18;
const cv::Scalar background(0.12, 0.12, 0.12, 1.0);
const cv::Scalar label_colour(0.9, 0.9, 0.9, 1.0);

cv::Mat view(const Frame& frame) {
    return cv::Mat(frame.height, frame.width, CV_32FC4, const_cast<float*>(frame.pixels.data()));
}

std::string time_label(double time) {
    std::ostringstream text;
    text << "frame " << time;
    return text.str();
}

} // namespace

ContactSheet::ContactSheet(const std::vector<double>& times) {
    const std::size_t n = times.size();
    const std::size_t shown = std::min(n, columns);
    for (std::size_t i = 0; i < shown; ++i) {
        // Rounds i (n - 1) / (shown - 1) to the nearest index, so the first and last times are
        // always included. For n = 10 and shown = 6 the picked indices are 0, 2, 4, 5, 7, 9. The
        // shown == 1 case avoids a division by zero, and an empty list picks nothing.
        const std::size_t index = shown == 1 ? 0 : (i * (n - 1) + (shown - 1) / 2) / (shown - 1);
        shown_.push_back(times[index]);
    }
}

bool ContactSheet::shows(double time) const { return std::find(shown_.begin(), shown_.end(), time) != shown_.end(); }

void ContactSheet::add(double time, const Frame& source, const Frame& result) {
    if (!shows(time) || source.width <= 0 || source.height <= 0) return;
    // Both at the source's reduced size: a result rendered at a smaller scale lines up with it.
    const int width = std::min(source.width, thumbnail_width);
    // Keeps the source's aspect ratio with a floor of one row: 1920 x 1080 becomes 256 x 144.
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(source.height) * width / source.width)));
    // A missing or empty result leaves an all-zero cell of the same size, so the sheet still has a
    // result slot.
    std::pair<Frame, Frame> cell{resize_frame(source, width, height), Frame(width, height)};
    if (result.width > 0 && result.height > 0) cell.second = resize_frame(result, width, height);
    // Resizing happens before the lock, so only the map update is serialised. Adding the same time
    // again replaces the earlier cell.
    std::lock_guard lock(mutex_);
    cells_[time] = std::move(cell);
}

Error ContactSheet::write(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (shown_.empty()) return {ErrorCode::failed, "No frames for the contact sheet " + path};
    int cell_width = 0, cell_height = 0;
    for (double time : shown_) {
        const auto found = cells_.find(time);
        if (found == cells_.end())
            return {ErrorCode::failed, "The contact sheet " + path + " lacks " + time_label(time) + ": not written"};
        // Cell size is the largest source thumbnail. Each result has its source's size, so it fits
        // the same slot.
        cell_width = std::max(cell_width, found->second.first.width);
        cell_height = std::max(cell_height, found->second.first.height);
    }
    const int count = static_cast<int>(shown_.size());
    // For six 256 x 144 cells the sheet is 8 + 6 x 264 = 1592 wide and 18 + 288 + 16 = 322 high.
    Frame sheet(gap + count * (cell_width + gap), label_height + 2 * cell_height + 2 * gap);
    cv::Mat canvas = view(sheet);
    canvas.setTo(background);
    for (int i = 0; i < count; ++i) {
        const auto& [source, result] = cells_.at(shown_[static_cast<std::size_t>(i)]);
        const int x = gap + i * (cell_width + gap);
        // The label's baseline sits 5 pixels above the top of the source thumbnail.
        cv::putText(canvas, time_label(shown_[static_cast<std::size_t>(i)]), cv::Point(x, label_height - 5),
                    cv::FONT_HERSHEY_SIMPLEX, 0.45, label_colour, 1, cv::LINE_AA);
        // Cells smaller than the largest sit at the top left of their slot.
        view(source).copyTo(canvas(cv::Rect(x, label_height, source.width, source.height)));
        view(result).copyTo(canvas(cv::Rect(x, label_height + cell_height + gap, result.width, result.height)));
    }
    return write_frame(path, sheet);
}

} // namespace korvell::ofx::host
