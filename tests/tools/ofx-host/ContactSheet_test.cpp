/*
 * Tests the contact sheet that chooses which frame times of a run to show and assembles them into
 * one picture. Building it from a run of times picks at most six, spread across the run with both
 * ends kept. add() files a source and a result frame under one of those times. write() returns an
 * error and writes nothing until every chosen time has its frames. Once complete, it lays the
 * sources in a row above the results, one column per time in time order.
 */
#include "tools/ofx-host/ContactSheet.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvell::ofx::host {
namespace {

// A frame whose every channel of every pixel holds one value, so any single sample tells which
// frame it came from.
Frame filled(int width, int height, float value) {
    Frame frame(width, height);
    std::fill(frame.pixels.begin(), frame.pixels.end(), value);
    return frame;
}

TEST(ContactSheet, SpreadsSixFramesOverTheRun) {
    struct row {
        const char* name;
        int first, last;
        std::vector<double> shown;
    };
    // Each row gives a consecutive run and the times the sheet must pick. Runs of six or fewer are
    // kept whole. Seven frames drop one from the middle (3).
    const row rows[] = {
        {"the demo's 48 frames", 1, 48, {1, 10, 20, 29, 39, 48}},
        {"seven frames", 0, 6, {0, 1, 2, 4, 5, 6}},
        {"exactly six", 5, 10, {5, 6, 7, 8, 9, 10}},
        {"fewer than six: every one", 1, 3, {1, 2, 3}},
        {"a single frame", 7, 7, {7}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<double> times;
        for (int t = r.first; t <= r.last; ++t) times.push_back(t);
        // times() yields the picked times in ascending order, as doubles.
        EXPECT_EQ(ContactSheet(times).times(), r.shown);
    }
}

// Sources above results, columns in time order, reduced to the thumbnail width.
TEST(ContactSheet, SourcesAboveResults) {
    test::TempDir dir;
    ContactSheet sheet({1, 2});
    EXPECT_TRUE(sheet.write(dir / "early.png")) << "a shown frame is missing";
    // A refused write must leave no file under the requested name.
    EXPECT_FALSE(std::filesystem::exists(dir / "early.png"));

    // Results rendered at half scale line up with their sources.
    sheet.add(2, filled(512, 128, 0.75f), filled(256, 64, 0.25f));
    sheet.add(1, filled(512, 128, 0.5f), filled(256, 64, 0.0f));
    // Time 9 was not picked, so this frame takes no cell; the sheet stays two columns wide, as the
    // width check below shows.
    sheet.add(9, filled(512, 128, 1.0f), filled(512, 128, 1.0f)); // not shown: ignored
    // write returns an error value that is false on success.
    ASSERT_FALSE(sheet.write(dir / "sheet.exr"));
    auto written = read_frame(dir / "sheet.exr");
    ASSERT_TRUE(written) << written.error().message();
    const int cell_width = ContactSheet::thumbnail_width, cell_height = 64;
    // An 8-pixel margin, then for each of the two columns a thumbnail and a trailing 8-pixel gap.
    ASSERT_EQ(written->width, 8 + 2 * (cell_width + 8));
    // Labels, then the sources, a gap, the results and a gap.
    const int top = written->height - 2 * cell_height - 2 * 8;
    const auto value = [&](int column, int row) {
        // Samples the centre pixel of a cell; the x index is multiplied by 4 for the RGBA floats
        // of each pixel, and channel 0 is read.
        return written->row(top + row * (cell_height + 8) + cell_height / 2)[(8 + column * (cell_width + 8) + cell_width / 2) * 4];
    };
    // Time 1 was added after time 2 yet lands in column 0, so columns follow time, not the order
    // of add calls.
    EXPECT_FLOAT_EQ(value(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(value(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(value(1, 0), 0.75f);
    EXPECT_FLOAT_EQ(value(1, 1), 0.25f);
}

} // namespace
} // namespace korvell::ofx::host
