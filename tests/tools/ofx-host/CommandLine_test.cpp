#include "tools/ofx-host/Frame.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace korvell::ofx::host {
namespace {

int run(const std::string& arguments, const test::TempDir& dir) {
    const std::string command = std::string("OFX_PLUGIN_LOGFILE='") + (dir / "ofx.log") + "' '" +
                                KORVELL_OFX_HOST_PROGRAM + "' " + arguments + " >'" + (dir / "out.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string bundle = std::string("'") + KORVELL_TEST_PLUGIN_BUNDLE + "'";

TEST(CommandLine, RendersFramesThroughTheBundle) {
    test::TempDir dir;
    Frame frame(20, 10);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<float>(i % 97) / 97.0f;
    ASSERT_FALSE(write_frame(dir / "in.exr", frame));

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

TEST(CommandLine, ListsAndRefusesBadInput) {
    test::TempDir dir;
    ASSERT_FALSE(write_frame(dir / "in.exr", Frame(4, 2)));
    const std::string render = "render " + bundle + " --input '" + (dir / "in.exr") + "' --output '" + (dir / "o#.exr") + "'";
    EXPECT_EQ(run("list " + bundle, dir), 0);
    EXPECT_EQ(run("params " + bundle, dir), 0);
    struct row {
        const char* name;
        std::string arguments;
        int status;
    };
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
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(run(r.arguments, dir), r.status);
    }
}

} // namespace
} // namespace korvell::ofx::host
