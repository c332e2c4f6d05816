/*
 * Drives the ofx-host program through a shell with the test plug-in bundle, using its render, list
 * and params commands. run merges standard output and error into out.txt, sends the plug-in log to
 * ofx.log, and can prefix the command with environment settings, which the thread-safety test uses
 * to choose what the plug-in declares. Render tests compare output pixels with the input the
 * plug-in passes through, for stills, numbered sequences, videos, scaling and an OpenFX 1.4 host
 * profile. Other tests parse the printed plan, per-render overlap counts and closing line, and
 * check that every bad command exits with 2 or 1 without leaving any output file.
 */
#include "tools/ofx-host/Frame.h"

#include "tests/support/TempDir.h"
#include "tests/tools/ofx-host/TestClips.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace korvell::ofx::host {
namespace {

int run(const std::string& arguments, const test::TempDir& dir, const std::string& environment = "") {
    // The environment string goes before the command's own variable assignment; with the empty
    // default the command simply starts with a space.
    const std::string command = environment + " OFX_PLUGIN_LOGFILE='" + (dir / "ofx.log") + "' '" +
                                KORVELL_OFX_HOST_PROGRAM + "' " + arguments + " >'" + (dir / "out.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quoted once here so every command can splice it in whole.
const std::string bundle = std::string("'") + KORVELL_TEST_PLUGIN_BUNDLE + "'";

/// What the last run printed, standard output and error together.
std::string printed(const test::TempDir& dir) {
    std::ifstream in(dir / "out.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

Frame numbered_ramp(int width, int height, int number) {
    Frame frame(width, height);
    // Each pixel is the frame number plus a fraction from 0 to 88/89, so the integer part tells
    // which input an output came from: in frame 3, pixel 90 is 3 + 1/89.
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<float>(number) + static_cast<float>(i % 89) / 89.0f;
    return frame;
}

// Captures the number of frames and the two percentages; RendersAVideo expects the percentages to
// add up to 100.
const std::regex closing_line(R"(ofx-host: (\d+) frame\(s\) in [0-9.]+ s, [0-9.]+ frames per second; (\d+)% of the time )"
                              R"(inside the render action, (\d+)% in the host)");

TEST(CommandLine, RendersFramesThroughTheBundle) {
    test::TempDir dir;
    Frame frame(20, 10);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<float>(i % 97) / 97.0f;
    ASSERT_FALSE(write_frame(dir / "in.exr", frame));

    // Three frames from one still input; the output pixels must equal the input despite the gain
    // and profile settings, padding and two threads.
    ASSERT_EQ(run("render " + bundle + " --input '" + (dir / "in.exr") + "' --output '" + (dir / "out#.exr") +
                      "' --frames 1:3 --threads 2 --row-padding 8 --set gain=0.5 --set profile=kodak",
                  dir),
              0);
    for (const char* name : {"out0001.exr", "out0002.exr", "out0003.exr"}) {
        SCOPED_TRACE(name);
        auto out = read_frame(dir / name);
        ASSERT_TRUE(out) << out.error().message();
        EXPECT_EQ(out->pixels, frame.pixels);
    }

    // --scale 0.5 halves both sides: 20 x 10 becomes 10 x 5, written as TIFF.
    ASSERT_EQ(run("render " + bundle + " --input '" + (dir / "in.exr") + "' --output '" + (dir / "half.tif") +
                      "' --scale 0.5",
                  dir),
              0);
    auto half = read_frame(dir / "half.tif");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 10);
    EXPECT_EQ(half->height, 5);
}

// The same pass-through on a host of OpenFX 1.4, where the string choice is a plain choice.
TEST(CommandLine, RendersOnAnOpenFx14Host) {
    test::TempDir dir;
    Frame frame(8, 6);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<float>(i % 13) / 13.0f;
    ASSERT_FALSE(write_frame(dir / "in.exr", frame));
    // On this host profile the string choice is a plain choice, so profile is set by its index 1;
    // the params listing must show it as OfxParamTypeChoice with its options.
    ASSERT_EQ(run("render " + bundle + " --host-profile openfx-1.4 --input '" + (dir / "in.exr") + "' --output '" +
                      (dir / "out.exr") + "' --set profile=1 --set gain=0.5",
                  dir),
              0);
    auto out = read_frame(dir / "out.exr");
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(out->pixels, frame.pixels);

    ASSERT_EQ(run("params " + bundle + " --host-profile openfx-1.4", dir), 0);
    std::ifstream listed(dir / "out.txt");
    const std::string text((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("profile OfxParamTypeChoice \"Profile\" options: \"Custom\" \"Kodak 2383\""),
              std::string::npos)
        << text;
}

// A video renders whole by default: frame N (from 1) at time N, each written as it finishes,
// with the contact sheet and the closing line.
TEST(CommandLine, RendersAVideo) {
    test::TempDir dir;
    ASSERT_TRUE(write_test_video(dir / "clip.avi", 5));
    ASSERT_EQ(run("render " + bundle + " --input " + quoted(dir / "clip.avi") + " --output " + quoted(dir / "out#.exr") +
                      " --contact-sheet " + quoted(dir / "sheet.png") + " --threads 2",
                  dir),
              0)
        << printed(dir);
    // The pass-through gives back exactly what OpenCV decodes for each frame.
    cv::VideoCapture capture(dir / "clip.avi");
    // The frames OpenCV decodes in order, from the first, must match outputs numbered 1 to 5.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        cv::Mat picture;
        ASSERT_TRUE(capture.read(picture));
        auto decoded = frame_from_mat(picture, "frame");
        auto out = read_frame(frame_path(dir / "out#.exr", n));
        ASSERT_TRUE(decoded && out);
        EXPECT_EQ(out->pixels, decoded->pixels);
    }
    // A five-frame video renders exactly five frames; there is no sixth output.
    EXPECT_FALSE(std::filesystem::exists(dir / "out0006.exr"));
    auto sheet = read_frame(dir / "sheet.png");
    ASSERT_TRUE(sheet) << printed(dir);
    // The expected sheet is 8 + 5 x (48 + 8) = 288 wide and 18 + 2 x (32 + 8) = 98 high.
    EXPECT_EQ(sheet->width, 8 + 5 * (48 + 8));
    EXPECT_EQ(sheet->height, 18 + 2 * (32 + 8));

    const std::string text = printed(dir);
    EXPECT_THAT(text, testing::HasSubstr("5 frame(s) of " + (dir / "clip.avi") +
                                         " on 2 thread(s), 2 instance(s); the plug-in is instance-safe"));
    EXPECT_THAT(text, testing::HasSubstr("wrote " + (dir / "out0005.exr")));
    std::smatch closing;
    ASSERT_TRUE(std::regex_search(text, closing, closing_line)) << text;
    EXPECT_EQ(closing[1], "5");
    // Together the render-action share and the host share must come to 100 percent.
    EXPECT_EQ(std::stoi(closing[2]) + std::stoi(closing[3]), 100);
}

TEST(CommandLine, RendersANumberedSequence) {
    test::TempDir dir;
    // The sequence starts at 2, so frames 2:4 read in0002 to in0004 and the output must carry the
    // same numbers.
    for (int n = 2; n <= 4; ++n) ASSERT_FALSE(write_frame(frame_path(dir / "in#.exr", n), numbered_ramp(9, 7, n)));
    ASSERT_EQ(run("render " + bundle + " --input " + quoted(dir / "in#.exr") + " --output " + quoted(dir / "o#.tif") +
                      " --frames 2:4 --threads 3",
                  dir),
              0)
        << printed(dir);
    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        auto out = read_frame(frame_path(dir / "o#.tif", n));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->pixels, numbered_ramp(9, 7, n).pixels);
    }
    // One frame of a sequence, by its time.
    ASSERT_EQ(run("render " + bundle + " --input " + quoted(dir / "in#.exr") + " --output " + quoted(dir / "one.exr") +
                      " --time 3",
                  dir),
              0);
    auto one = read_frame(dir / "one.exr");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixels, numbered_ramp(9, 7, 3).pixels);
}

// The test plug-in declares each thread safety in turn and reports how many of its renders ran
// at once: never more than the declaration allows, and as many as it allows.
TEST(CommandLine, ThreadsKeepToTheDeclaredThreadSafety) {
    test::TempDir dir;
    ASSERT_FALSE(write_frame(dir / "in.exr", numbered_ramp(8, 4, 0)));
    // A value of -1 in a most_ field means the counts must reach at least two, proving renders
    // really overlapped; in_order requires the files to be written in frame order.
    struct row {
        const char* declared;
        const char* plan;
        int most_per_instance, most_overall; // -1: at least two
        bool in_order;
    };
    // The plan line states threads, instances and declared safety. Only the fully-safe row lets
    // one instance render several frames at once, only instance-safe lets several instances run at
    // once, and sequential drops to one thread.
    const row rows[] = {
        {"instance-safe", "on 3 thread(s), 3 instance(s); the plug-in is instance-safe", 1, -1, false},
        {"single-instance", "on 3 thread(s), 1 instance(s); the plug-in is instance-safe, one instance", 1, 1, false},
        {"unsafe", "on 3 thread(s), 1 instance(s); the plug-in is unsafe", 1, 1, false},
        {"fully-safe", "on 3 thread(s), 1 instance(s); the plug-in is fully safe", -1, -1, false},
        {"sequential", "on 1 thread(s), 1 instance(s); the plug-in is instance-safe, sequential", 1, 1, true},
    };
    const std::regex overlap(R"(at once: instance (\d+), all (\d+))");
    const std::regex wrote(R"(wrote .*o(\d{4})\.exr)");
    for (const row& r : rows) {
        SCOPED_TRACE(r.declared);
        // label=overlap-check makes the test plug-in print, for each render, how many renders ran
        // at once in its instance and in all.
        ASSERT_EQ(run("render " + bundle + " --input " + quoted(dir / "in.exr") + " --output " + quoted(dir / "o#.exr") +
                          " --frames 1:9 --threads 3 --set label=overlap-check",
                      dir, std::string("KORVELL_TEST_COPY_THREAD_SAFETY=") + r.declared),
                  0)
            << printed(dir);
        const std::string text = printed(dir);
        EXPECT_THAT(text, testing::HasSubstr(r.plan));
        int per_instance = 0, overall = 0, renders = 0;
        // Each match counts one render and raises the two maxima; nine frames must give nine
        // matches.
        for (std::sregex_iterator m(text.begin(), text.end(), overlap), end; m != end; ++m, ++renders) {
            per_instance = std::max(per_instance, std::stoi((*m)[1]));
            overall = std::max(overall, std::stoi((*m)[2]));
        }
        EXPECT_EQ(renders, 9);
        if (r.most_per_instance < 0) {
            EXPECT_GE(per_instance, 2);
        } else {
            EXPECT_LE(per_instance, r.most_per_instance);
        }
        if (r.most_overall < 0) {
            EXPECT_GE(overall, 2);
        } else {
            EXPECT_LE(overall, r.most_overall);
        }
        std::vector<int> order;
        // The "wrote" lines give the order files were finished in; only the sequential row must
        // have them ascending, since parallel renders may finish out of order.
        for (std::sregex_iterator m(text.begin(), text.end(), wrote), end; m != end; ++m) order.push_back(std::stoi((*m)[1]));
        EXPECT_EQ(order.size(), 9u);
        if (r.in_order) {
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        }
    }
}

TEST(CommandLine, ListsAndRefusesBadInput) {
    test::TempDir dir;
    ASSERT_FALSE(write_frame(dir / "in.exr", Frame(4, 2)));
    ASSERT_TRUE(write_test_video(dir / "clip.avi", 3));
    ASSERT_FALSE(write_frame(dir / "seq0001.exr", Frame(4, 2)));
    // A text file with a video's extension, for the case of input that is neither picture nor
    // video.
    std::ofstream(dir / "notes.avi") << "not a video";
    const std::string render = "render " + bundle + " --input '" + (dir / "in.exr") + "' --output '" + (dir / "o#.exr") + "'";
    EXPECT_EQ(run("list " + bundle, dir), 0);
    EXPECT_EQ(run("params " + bundle, dir), 0);
    struct row {
        const char* name;
        std::string arguments;
        int status;
    };
    // Exit status 2 marks a command line the program refuses before starting work; 1 marks a
    // missing bundle, plug-in or input, an unwritable folder, frames outside the input, or a
    // render that throws.
    const row rows[] = {
        {"no command", "", 2},
        {"unknown option", "render " + bundle + " --bogus 1", 2},
        {"render without files", "render " + bundle, 2},
        {"bad scale", "render " + bundle + " --input a.exr --output b.exr --scale 2", 2},
        {"scale not a number", render + " --scale nan", 2},
        {"frames backwards: nothing would be rendered", render + " --frames 3:1", 2},
        {"unknown host profile", render + " --host-profile openfx-2", 2},
        {"OpenCL images on a host that has none", render + " --host-profile openfx-1.4 --opencl", 2},
        {"missing bundle", "list '" + (dir / "none.ofx.bundle") + "'", 1},
        {"missing input", "render " + bundle + " --input '" + (dir / "none.exr") + "' --output '" + (dir / "b.exr") + "'", 1},
        {"plug-in index out of range", "params " + bundle + " --plugin 3", 1},
        {"several frames into one file", render + " --frames 1:2 --output " + quoted(dir / "one.exr"), 2},
        {"a whole video into one file", render + " --input " + quoted(dir / "clip.avi") + " --output " + quoted(dir / "one.exr"), 2},
        {"unknown output type", render + " --output " + quoted(dir / "o.bmpx"), 2},
        {"unknown contact-sheet type", render + " --contact-sheet " + quoted(dir / "sheet.txt"), 2},
        {"frames beyond the video", render + " --input " + quoted(dir / "clip.avi") + " --frames 2:4", 1},
        {"frame 0 of a video", render + " --input " + quoted(dir / "clip.avi") + " --time 0", 1},
        {"a frame missing from the sequence", render + " --input " + quoted(dir / "seq#.exr") + " --frames 1:2", 1},
        {"neither picture nor video", render + " --input " + quoted(dir / "notes.avi"), 1},
        {"no output folder", render + " --output " + quoted(dir / "none/o#.exr"), 1},
        {"no contact-sheet folder", render + " --contact-sheet " + quoted(dir / "none/sheet.png"), 1},
        {"a render that fails", render + " --set label=throw-runtime --contact-sheet " + quoted(dir / "sheet.png"), 1},
    };
    // All rows share one folder and out.txt is overwritten each time, so the printed text shown is
    // that of the failing run.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(run(r.arguments, dir), r.status) << printed(dir);
    }
    // None of them left an output file, complete or not.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    // Only the prepared inputs, the plug-in log and the captured output may remain, so no failing
    // run left a picture or contact sheet, even partly written.
    EXPECT_EQ(names, (std::set<std::string>{"in.exr", "clip.avi", "seq0001.exr", "notes.avi", "ofx.log", "out.txt"}));
}

} // namespace
} // namespace korvell::ofx::host
