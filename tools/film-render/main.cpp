// film-render: renders a still or a numbered sequence of image files through the film processor,
// without a host, from this build's default State or a state document. See README.md, "The film
// renderer", for the command line.
#include "core/GateRandomEngine.h"
#include "core/StateImport.h"
#include "framework/damage/PatchRandom.h"
#include "framework/processor/FeatureState.h"
#include "framework/processor/Film.h"
#include "framework/processor/Settings.h"
#include "framework/processor/StreamInputPlugin.h"
#include "framework/time/RandomTimeCurveSet.h"
#include "framework/time/TimeCurveEngine.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tools/ofx-host/Frame.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace {

using korvell::ofx::host::Frame;

// Printed to stderr after a command-line problem, and to stdout for --help.
constexpr const char* usage_text =
    "usage: film-render --input FILE --output FILE [options]\n"
    "Renders image files (PNG, TIFF, EXR) through the film processor.\n"
    "options:\n"
    "  --state FILE     a state document (root member \"state\"), read over this build's default State\n"
    "  --frames A:B     render frames A to B; '#' in --output (and in --input, when given there)\n"
    "                   becomes the four-digit frame number\n"
    "  --seed N         start the random curves (film breath, gate weave, damage amounts), the\n"
    "                   film gate's picks and the damage patches from seed N\n"
    "  --help           this text\n"
    "Exit status: 0 success, 1 an unreadable file, a wrong state document or a failed render,\n"
    "2 a bad command line.\n";

// Filled by parse; first and last matter only when sequence is set, and seed stays empty unless
// --seed is given.
struct options {
    std::string input, output, state;
    int first = 0, last = 0;
    bool sequence = false;
    std::optional<std::uint32_t> seed;
    bool help = false;
};

int usage(const std::string& problem) {
    std::fprintf(stderr, "film-render: %s\n", problem.c_str());
    std::fputs(usage_text, stderr);
    return 2;
}

// Returns the lower-cased text after the last dot, or empty when there is no dot or the dot lies
// in a folder name, e.g. "renders.v2/out" gives "" and "a/Frame.TIF" gives "tif".
std::string lower_extension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

/// Whole decimal numbers only: "12abc" and "" are refused.
template <typename T>
bool parse_number(const std::string& text, T& value) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        // stoll throws on text with no digits or a value beyond long long, and the throw is caught
        // below; used counts the characters read, so trailing text fails the next test.
        const long long parsed = std::stoll(text, &used, 10);
        if (used != text.size()) return false;
        // The range test is done in long long, so for std::uint32_t both "-1" and "4294967296"
        // fail.
        if (parsed < static_cast<long long>(std::numeric_limits<T>::min()) ||
            parsed > static_cast<long long>(std::numeric_limits<T>::max()))
            return false;
        value = static_cast<T>(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns true with o.help set as soon as --help or -h is met. Otherwise it returns true only when
// input and output are both named and the output ends in exr, png, tif or tiff, in any case.
bool parse(int argc, char** argv, options& o, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Asked for anywhere, the usage is all the program gives.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return true;
        }
        // Every option takes the next argument as its value, so an argument with nothing after it
        // is an error.
        if (i + 1 >= argc) {
            problem = arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unexpected argument " + arg;
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--input") o.input = value;
        else if (arg == "--output") o.output = value;
        else if (arg == "--state") o.state = value;
        else if (arg == "--seed") {
            std::uint32_t seed = 0;
            if (!parse_number(value, seed)) {
                problem = "--seed needs a whole number from 0 to 4294967295";
                return false;
            }
            o.seed = seed;
        } else if (arg == "--frames") {
            const auto colon = value.find(':');
            // Together with the A <= B test below, this gives 0 <= A <= B <= 9999, so every frame
            // number fits in four digits.
            if (colon == std::string::npos || !parse_number(value.substr(0, colon), o.first) ||
                !parse_number(value.substr(colon + 1), o.last) || o.first < 0 || o.last > 9999) {
                problem = "--frames needs A:B, whole numbers from 0 to 9999";
                return false;
            }
            if (o.last < o.first) {
                problem = "--frames needs A <= B";
                return false;
            }
            o.sequence = true;
        } else {
            problem = "unknown option " + arg;
            return false;
        }
    }
    if (o.input.empty() || o.output.empty()) {
        problem = "--input and --output are needed";
        return false;
    }
    const std::string ext = lower_extension(o.output);
    if (ext != "exr" && ext != "png" && ext != "tif" && ext != "tiff") {
        problem = "--output must name a .exr, .png, .tif or .tiff file";
        return false;
    }
    // A single frame, e.g. --frames 5:5, may write to a name without '#'.
    if (o.sequence && o.last > o.first && o.output.find('#') == std::string::npos) {
        problem = "--output needs a '#' for the frame number when --frames names several frames";
        return false;
    }
    return true;
}

// Only the first '#' is replaced, and only for a sequence: "out/#.exr" with frame 7 gives
// "out/0007.exr", while a still keeps the pattern as it is.
std::string frame_path(const std::string& pattern, int frame, bool sequence) {
    const auto hash = pattern.find('#');
    if (!sequence || hash == std::string::npos) return pattern;
    char number[16];
    std::snprintf(number, sizeof number, "%04d", frame);
    return pattern.substr(0, hash) + number + pattern.substr(hash + 1);
}

/// Writes the frame next to its final name and renames it there, so the final name never holds a
/// part of a picture.
korvell::Error write_atomically(const std::string& path, const Frame& frame) {
    const auto slash = path.find_last_of('/');
    // The temporary file sits in the same folder, hidden by a leading dot and marked with the
    // process id: "out/shot.0007.exr" becomes "out/.shot.0007.part-4242.exr".
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // parse has already required an extension after the last slash, so a dot is found here.
    const auto dot = name.find_last_of('.');
    // The extension stays last: it chooses the file format.
    const std::string temporary = folder + "." + name.substr(0, dot) + ".part-" + std::to_string(::getpid()) +
                                  name.substr(dot);
    // A set result from write_frame is treated as a failure, and the temporary file is removed so
    // none is left behind.
    if (korvell::ofx::host::write_frame(temporary, frame)) {
        std::remove(temporary.c_str());
        return {korvell::ErrorCode::access_error, "Cannot write " + path};
    }
    // Staying in one folder keeps the rename on one file system; on POSIX, rename replaces an
    // existing file.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return {korvell::ErrorCode::access_error, "Cannot write " + path + ": " + reason};
    }
    return {};
}

/// The State of the command line: this build's default, or the document read over it, with the
/// input colour space taken from the catalogue by its id.
std::optional<korvell::State> load_state(const options& o) {
    // Starts from this build's default State, and any document is then read over it.
    korvell::State state = korvell::processor::build_state();
    if (!o.state.empty()) {
        std::ifstream file(o.state, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "film-render: cannot open the state document %s\n", o.state.c_str());
            return std::nullopt;
        }
        if (const auto error = korvell::import_state(file, state)) {
            std::fprintf(stderr, "film-render: %s: %s\n", o.state.c_str(), error.message().c_str());
            return std::nullopt;
        }
    }
    const korvell::processor::video::StreamInputPlugin catalogue;
    // A negative index means the id is not in the catalogue as configured by run's input-mode
    // calls.
    const std::int64_t index = catalogue.find_by_id(state.input.space.id);
    if (index < 0) {
        std::fprintf(stderr, "film-render: %s: unknown input colour space \"%s\"\n", o.state.c_str(),
                     state.input.space.id.c_str());
        return std::nullopt;
    }
    // The catalogue descriptor replaces whatever the state held for the space, and the target
    // space is always the catalogue's default.
    state.input.space = catalogue.get_descriptor(index);
    state.input.target_space = catalogue.get_default();
    return state;
}

/// One frame through the film processor on the queue, as the render path runs it.
Frame render(const void* queue, const korvell::State& state, const Frame& input) {
    // A State switched off as a whole passes the frame through.
    if (!state.enabled) return input;
    // Source and destination share one description, taken from the input's width and height.
    korvell::TextureDesc desc;
    desc.width = static_cast<std::uint64_t>(input.width);
    desc.height = static_cast<std::uint64_t>(input.height);
    const auto source = korvell::TextureHolder::Make(queue, desc, input.pixels.data());
    Frame output(input.width, input.height);
    const auto destination = korvell::TextureHolder::Make(queue, desc);
    // A fresh Film is built for every frame, carrying that frame's state.
    const auto film = std::make_shared<korvell::processor::Film>(queue, state, nullptr, nullptr, nullptr, false, "");
    film->set_source(source);
    film->set_destination(destination);
    film->process_default();
    // get_contents takes a byte count: pixels.size() float values times sizeof(float).
    if (const auto error = destination->get_contents(output.pixels.data(), output.pixels.size() * sizeof(float)))
        throw std::runtime_error("reading the rendered frame failed: " + error.message());
    return output;
}

/// A queue lent by the device cache for the program's life.
class lent_queue {
public:
    // Takes the queue of the first default device; with no device, queue_ stays null and run
    // reports that no OpenCL device was found.
    lent_queue() {
        auto& cache = korvell::gpu_device_cache_instance();
        const auto devices = cache.get_default_device_list();
        if (!devices.empty()) queue_ = cache.get_command_queue(korvell::get_device_id(devices.front()));
    }
    // Copying is deleted, so the queue is released exactly once.
    ~lent_queue() {
        if (queue_) korvell::gpu_device_cache_instance().release_command_queue(queue_);
    }
    lent_queue(const lent_queue&) = delete;
    lent_queue& operator=(const lent_queue&) = delete;
    const void* get() const { return queue_; }

private:
    void* queue_ = nullptr;
};

// The order matters: catalogue modes, then the state, then seeds and curves, then the device, then
// the frames.
int run(const options& o) {
    // The input spaces of the whole catalogue can be named in a state document.
    korvell::processor::set_stream_input_mode(4);
    korvell::processor::set_camera_input_enabled(true);
    korvell::processor::set_extended_inputs_enabled(true);
    korvell::processor::set_false_colors_overlay_type(1000);

    const auto state = load_state(o);
    if (!state) return 1;
    // Seeding happens before the curve set below is made.
    if (o.seed) {
        korvell::seed_time_curve_engine(*o.seed);
        // The gate's pictures and perforation strips and the damage patches are drawn at random
        // too.
        korvell::gate_random_engine().seed(*o.seed);
        // The second seed is formed in 64 bits, so a seed of 4294967295 gives 4294967296 rather
        // than wrapping to 0.
        korvell::impl::seed_patch_engines(*o.seed, std::uint64_t{*o.seed} + 1);
    }
    // Made after the seeding above, so its curves follow --seed.
    korvell::RandomTimeCurveSet curves;
    {
        // An instance takes the first step of its curves when it is made.
        korvell::State made = *state;
        // The copy is dropped at the end of the block; it exists only for this call.
        curves.apply_to_state(made);
    }

    // The device is sought only after the state has loaded, so a bad document fails without
    // touching the GPU.
    const lent_queue queue;
    if (!queue.get()) {
        std::fputs("film-render: no OpenCL device\n", stderr);
        return 1;
    }
    // Without --frames the loop runs once, for frame 0, and frame_path keeps both names as given.
    const int first = o.sequence ? o.first : 0, last = o.sequence ? o.last : 0;
    const int count = last - first + 1;
    std::string read_path;
    Frame input;
    for (int f = first; f <= last; ++f) {
        const std::string input_path = frame_path(o.input, f, o.sequence);
        const std::string output_path = frame_path(o.output, f, o.sequence);
        // One still under a whole sequence is read once.
        if (input_path != read_path) {
            auto read = korvell::ofx::host::read_frame(input_path);
            if (!read) {
                std::fprintf(stderr, "film-render: %s\n", read.error().message().c_str());
                return 1;
            }
            input = std::move(*read);
            read_path = input_path;
        }
        // Each frame starts from the loaded state and takes the curves' next values, so breath,
        // weave and damage amounts change over the sequence.
        korvell::State frame_state = *state;
        curves.apply_to_state(frame_state);
        // frame_size is the shorter side, e.g. 1080 for a 1920x1080 input.
        frame_state.frame_size = std::min(input.width, input.height);
        Frame output;
        try {
            output = render(queue.get(), frame_state, input);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "film-render: rendering %s failed: %s\n", input_path.c_str(), error.what());
            return 1;
        }
        // A failure stops the run with status 1, and frames already written remain.
        if (const auto error = write_atomically(output_path, output)) {
            std::fprintf(stderr, "film-render: %s\n", error.message().c_str());
            return 1;
        }
        // For --frames 10:19, frame 12 is reported as "frame 12 (3 of 10)".
        if (o.sequence)
            std::fprintf(stderr, "film-render: frame %d (%d of %d) written to %s\n", f, f - first + 1, count,
                         output_path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    options o;
    std::string problem;
    // A command-line problem exits with status 2 before any file or device is touched.
    if (!parse(argc, argv, o, problem)) return usage(problem);
    if (o.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    // Any exception that leaves run, from file reading or the GPU, ends the program with status 1.
    try {
        return run(o);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "film-render: %s\n", error.what());
        return 1;
    }
}
