/*
 * Runs the film-render program as a child process on small EXR frames in a temporary folder and
 * checks its exit status, its output pictures and what it writes to standard error. run builds one
 * shell command that sets the cache and log environment and sends standard output and error to
 * out.txt and err.txt in that folder. The fixture writes in.exr before each test, and its helpers
 * build option strings and write state documents through export_state. Successful runs are
 * compared pixel by pixel. Failing runs must exit with 2 for a bad command line and with 1 for
 * unreadable or unwritable files, and must leave no new files behind.
 */
#include "core/StateExport.h"
#include "framework/processor/FeatureState.h"
#include "tests/framework/processor/ChainStates.h"
#include "tests/support/TempDir.h"
#include "tools/ofx-host/Frame.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace korvell {
namespace {

using ofx::host::Frame;
using ofx::host::read_frame;
using ofx::host::write_frame;

/// Runs film-render with `arguments`; its standard error lands in `<dir>/err.txt`.
int run(const std::string& arguments, const test::TempDir& dir) {
    // Paths go in single quotes so that spaces survive the shell. The debug log lands in the
    // test's own folder, while both caches sit in one folder shared by all runs.
    const std::string command = std::string("XDG_CACHE_HOME='") + KORVELL_RENDER_TEST_CACHE + "' POCL_CACHE_DIR='" +
                                KORVELL_RENDER_TEST_CACHE + "/pocl' KORVELL_LOGFILE='" + (dir / "debug.log") + "' '" +
                                KORVELL_FILM_RENDER_PROGRAM + "' " + arguments + " >'" + (dir / "out.txt") + "' 2>'" +
                                (dir / "err.txt") + "'";
    const int status = std::system(command.c_str());
    // A child that did not exit normally, for example one killed by a signal, gives -1, which no
    // expected status matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string text_of(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

/// A 48 x 27 frame with values above 1 and a gradient the weave and the print change.
Frame test_frame() {
    Frame frame(48, 27);
    const auto pixels = test::hdr_frame(48, 27);
    frame.pixels.assign(pixels.begin(), pixels.end());
    return frame;
}

/// The files of a folder but the program's output and logs, for checking that nothing was left
/// behind.
std::vector<std::string> files_in(const test::TempDir& dir) {
    // Leaves out the three files that run writes every time, so a before-and-after comparison sees
    // only pictures or other files a run created.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename();
        if (name != "err.txt" && name != "out.txt" && name != "debug.log") names.push_back(name);
    }
    // Directory iteration has no fixed order; sorting makes two listings comparable as vectors.
    std::sort(names.begin(), names.end());
    return names;
}

class FilmRender : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the pocl folder that run names in POCL_CACHE_DIR before any run. write_frame
        // returns a value that is false on success, hence ASSERT_FALSE.
        std::filesystem::create_directories(KORVELL_RENDER_TEST_CACHE "/pocl");
        ASSERT_FALSE(write_frame(dir / "in.exr", test_frame()));
    }
    /// A run that must fail with `status`, saying `says` on standard error.
    struct failing_run {
        const char* name;
        std::string arguments;
        const char* says;
    };
    // Each run overwrites err.txt, so the message is checked right after its own run; SCOPED_TRACE
    // puts the case name into any failure.
    void expect_failures(int status, const std::vector<failing_run>& runs) {
        for (const failing_run& r : runs) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(run(r.arguments, dir), status);
            EXPECT_NE(text_of(dir / "err.txt").find(r.says), std::string::npos) << text_of(dir / "err.txt");
        }
    }
    // Both helpers begin with a space so they can be appended to one another and to further
    // options.
    std::string in() const { return " --input " + quoted(dir / "in.exr"); }
    std::string out() const { return " --output " + quoted(dir / "out.exr"); }

    void write_state(const State& state, const std::string& name) {
        std::ofstream file(dir / name);
        // Like write_frame, export_state returns a value that is false on success.
        ASSERT_FALSE(export_state(state, file, nullptr));
    }
    test::TempDir dir;
};

// Without --state the program builds its default chain. The test expects an output of the input's
// size, only finite values, pixels that differ from the input, and an empty standard error.
TEST_F(FilmRender, AStillThroughThisBuildsDefaultChain) {
    ASSERT_EQ(run("--input " + quoted(dir / "in.exr") + " --output " + quoted(dir / "out.exr") + " --seed 3", dir), 0)
        << text_of(dir / "err.txt");
    const auto out = read_frame(dir / "out.exr");
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(out->width, 48);
    EXPECT_EQ(out->height, 27);
    for (const float v : out->pixels) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NE(out->pixels, test_frame().pixels);
    // A still prints no progress.
    EXPECT_EQ(text_of(dir / "err.txt"), "");
}

/// The curves, the film gate's picks and the damage patches: the frame is large enough for the
/// gate's pictures.
TEST_F(FilmRender, TheSeedMakesTheCurvesTheGateAndTheDamageRepeatable) {
    // A 320 x 180 frame instead of the 48 x 27 one. Seed 11 twice must give identical pixels; seed
    // 12 must give different ones.
    Frame large(320, 180);
    const auto pixels = test::hdr_frame(320, 180);
    large.pixels.assign(pixels.begin(), pixels.end());
    ASSERT_FALSE(write_frame(dir / "large.exr", large));
    const std::string in = " --input " + quoted(dir / "large.exr");
    ASSERT_EQ(run(in + " --output " + quoted(dir / "a.exr") + " --seed 11", dir), 0);
    ASSERT_EQ(run(in + " --output " + quoted(dir / "b.exr") + " --seed 11", dir), 0);
    ASSERT_EQ(run(in + " --output " + quoted(dir / "c.exr") + " --seed 12", dir), 0);
    EXPECT_EQ(read_frame(dir / "a.exr")->pixels, read_frame(dir / "b.exr")->pixels);
    EXPECT_NE(read_frame(dir / "a.exr")->pixels, read_frame(dir / "c.exr")->pixels);
}

TEST_F(FilmRender, ASequenceAdvancesTheCurvesFrameByFrameAndReportsProgress) {
    // With --frames 7:9, '#' in the output name becomes the frame number in four digits, so this
    // run writes out0007.png to out0009.png and reports progress as "frame N (i of 3)".
    ASSERT_EQ(run("--input " + quoted(dir / "in.exr") + " --output " + quoted(dir / "out#.png") +
                      " --frames 7:9 --seed 5",
                  dir),
              0)
        << text_of(dir / "err.txt");
    std::vector<std::vector<float>> frames;
    for (const char* name : {"out0007.png", "out0008.png", "out0009.png"}) {
        SCOPED_TRACE(name);
        const auto out = read_frame(dir / name);
        ASSERT_TRUE(out) << out.error().message();
        frames.push_back(out->pixels);
    }
    // Neighbouring frames must differ, since the curves advance from one frame to the next.
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_NE(frames[1], frames[2]);
    const std::string progress = text_of(dir / "err.txt");
    EXPECT_NE(progress.find("frame 7 (1 of 3)"), std::string::npos) << progress;
    EXPECT_NE(progress.find("frame 9 (3 of 3)"), std::string::npos) << progress;

    // The first frame of a sequence is the still of the same seed.
    ASSERT_EQ(run("--input " + quoted(dir / "in.exr") + " --output " + quoted(dir / "still.png") + " --seed 5", dir), 0);
    // Frame 7 of the sequence must equal a still rendered with the same seed 5.
    EXPECT_EQ(read_frame(dir / "still.png")->pixels, frames[0]);
}

TEST_F(FilmRender, NumberedInputsAreReadFrameByFrame) {
    Frame other = test_frame();
    for (float& v : other.pixels) v *= 0.5f;
    ASSERT_FALSE(write_frame(dir / "src0001.exr", test_frame()));
    ASSERT_FALSE(write_frame(dir / "src0002.exr", other));
    // With every effect off, each output must equal its own input. The second input is the first
    // one halved, so a mix-up of frames 1 and 2 shows.
    write_state(test::all_effects_off(processor::build_state()), "off.json");
    ASSERT_EQ(run("--input " + quoted(dir / "src#.exr") + " --output " + quoted(dir / "out#.exr") + " --frames 1:2 --state " +
                      quoted(dir / "off.json"),
                  dir),
              0)
        << text_of(dir / "err.txt");
    EXPECT_EQ(read_frame(dir / "out0001.exr")->pixels, test_frame().pixels);
    EXPECT_EQ(read_frame(dir / "out0002.exr")->pixels, other.pixels);
}

TEST_F(FilmRender, AStateDocumentWithEveryEffectOffCopiesTheFrame) {
    write_state(test::all_effects_off(processor::build_state()), "off.json");
    // Switching the whole state off is tested as a second way to get an unchanged frame, next to
    // switching every effect off.
    State disabled = processor::build_state();
    disabled.enabled = false;
    write_state(disabled, "disabled.json");
    for (const char* state : {"off.json", "disabled.json"}) {
        SCOPED_TRACE(state);
        ASSERT_EQ(run("--input " + quoted(dir / "in.exr") + " --output " + quoted(dir / "out.exr") + " --state " +
                          quoted(dir / state),
                      dir),
                  0)
            << text_of(dir / "err.txt");
        EXPECT_EQ(read_frame(dir / "out.exr")->pixels, test_frame().pixels);
    }
}

TEST_F(FilmRender, ABadCommandLineExitsWithTwo) {
    // Each case must exit with 2 and name its fault on standard error. A negative seed counts as
    // not a whole number, and one output name without '#' cannot take two frames.
    expect_failures(2, {
                           {"nothing", "", "--input and --output are needed"},
                           {"no output", in(), "--input and --output are needed"},
                           {"unknown option", in() + out() + " --fast 1", "unknown option --fast"},
                           {"a value missing", in() + out() + " --seed", "--seed needs a value"},
                           {"a seed that is no number", in() + out() + " --seed 12x", "--seed needs a whole number"},
                           {"a negative seed", in() + out() + " --seed -1", "--seed needs a whole number"},
                           {"frames backwards", in() + out() + " --frames 5:2", "A <= B"},
                           {"frames without a colon", in() + out() + " --frames 5", "--frames needs A:B"},
                           {"several frames into one file", in() + out() + " --frames 1:2", "needs a '#'"},
                           {"an unknown file type", in() + " --output " + quoted(dir / "out.jpg"), "must name a .exr"},
                       });
    // Asked for alone or among other options, the usage goes to standard output.
    for (const std::string& arguments : {std::string("--help"), in() + " -h", in() + " --help" + out()}) {
        SCOPED_TRACE(arguments);
        // --help or -h, alone or among other options, prints the usage to standard output, exits
        // with 0 and renders nothing, even when --output is given.
        EXPECT_EQ(run(arguments, dir), 0);
        EXPECT_NE(text_of(dir / "out.txt").find("usage: film-render"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.exr"));
    }
}

TEST_F(FilmRender, FilesThatCannotBeReadOrWrittenExitWithOneAndLeaveNoOutput) {
    {
        // A document of the right shape with a number where a switch belongs.
        std::ostringstream document;
        ASSERT_FALSE(export_state(processor::build_state(), document, nullptr));
        std::string text = document.str();
        const std::string flag = "\"enabled\": true";
        // Replaces the first "enabled": true by a number, so the document is still valid JSON but
        // fails the check of that field, which the message names by its path.
        text.replace(text.find(flag), flag.size(), "\"enabled\": 3");
        std::ofstream(dir / "broken.json") << text;
    }
    State unknown_space = processor::build_state();
    unknown_space.input.space.id = "no_such_space";
    write_state(unknown_space, "unknown_space.json");
    // Snapshot taken after the state documents are written, so only files left by the failing runs
    // would change it.
    const auto before = files_in(dir);
    const std::vector<failing_run> runs = {
        {"missing input", " --input " + quoted(dir / "none.exr") + out(), "none.exr"},
        {"missing state document", in() + out() + " --state " + quoted(dir / "none.json"), "cannot open"},
        {"wrong JSON", in() + out() + " --state " + quoted(dir / "broken.json"), "state.enabled: must be true or false"},
        {"unknown input space", in() + out() + " --state " + quoted(dir / "unknown_space.json"), "no_such_space"},
        {"an output folder that does not exist", in() + " --output " + quoted(dir / "no/such/folder/out.exr"),
         "Cannot write"},
        {"a missing frame of a sequence",
         " --input " + quoted(dir / "src#.exr") + " --output " + quoted(dir / "o#.exr") + " --frames 1:2", "src0001.exr"},
    };
    for (const failing_run& r : runs) {
        // Checking the folder after each single run pins any file left behind on the run that left
        // it.
        expect_failures(1, {r});
        EXPECT_EQ(files_in(dir), before) << r.name;
    }
}

} // namespace
} // namespace korvell
