// ofx-host: loads an OpenFX bundle, lists its plug-ins and parameters, and renders image files
// through it. See README.md, "The OpenFX test host", for the command line.
#include "ofx/api/OfxImageEffect.h"
#include "tools/ofx-host/ContactSheet.h"
#include "tools/ofx-host/Frame.h"
#include "tools/ofx-host/FrameSource.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/RenderScheduler.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace korvell::ofx::host;

// Printed to stdout for --help and to stderr after a usage error.
constexpr const char* usage_text =
    "usage: ofx-host list <bundle>\n"
    "       ofx-host params <bundle> [--plugin N] [--context NAME]\n"
    "       ofx-host render <bundle> --input FILE --output FILE [options]\n"
    "--input: a picture (the same at every time), a numbered sequence (frame#.exr: frame N at time N)\n"
    "or a video (frame N at time N, the first picture being frame 1; all of it without --frames).\n"
    "options:\n"
    "  --plugin N            plug-in index in the bundle (default 0)\n"
    "  --context NAME        filter (default) or general\n"
    "  --set NAME=VALUE      set a parameter before rendering (repeatable)\n"
    "  --time T              time of the frame (default 0)\n"
    "  --frames A:B          render times A to B; '#' in --output becomes the frame number\n"
    "  --threads N           render N frames at once, as the plug-in's thread safety allows (default 1)\n"
    "  --contact-sheet FILE  also write six source frames above their results\n"
    "  --scale S             render scale, as for proxies (default 1)\n"
    "  --row-padding BYTES   extra bytes after every image row (default 0)\n"
    "  --opencl              hand images over as OpenCL buffers with the host's command queue\n"
    "  --no-queue            with --opencl: lend no command queue\n"
    "  --without-suite NAME  act as a host without that suite, NAME or NAME:VERSION (repeatable)\n"
    "  --host-profile NAME   act as a host of that generation: openfx-1.5 (default) or openfx-1.4\n";

// Parsed command line. time_given tells an explicit --time 0 from the default, range marks that
// --frames was given, and host collects the profile and withheld suites for the Host.
struct options {
    std::string command, bundle, input, output, contact_sheet, context = "filter";
    int plugin = 0;
    std::vector<std::pair<std::string, std::string>> params;
    double time = 0;
    bool time_given = false;
    int first = 0, last = 0;
    bool range = false;
    unsigned int threads = 1;
    double scale = 1;
    int row_padding = 0;
    bool opencl = false, lend_queue = true;
    HostOptions host;
};

// Exit status 2 marks a usage error, apart from the 1 used for failures while running.
int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "ofx-host: %s\n", problem);
    std::fputs(usage_text, stderr);
    return 2;
}

// argv[1] is the command and argv[2] the bundle, and options follow. The value lambda advances i
// past the option's argument, so the flag-only options are matched before it is called. std::stoi
// and std::stod throw on text with no number, which becomes "bad value". --threads 0 becomes 1 and
// a negative --row-padding becomes 0.
bool parse(int argc, char** argv, options& o, std::string& problem) {
    if (argc < 3) {
        problem = "missing command or bundle";
        return false;
    }
    o.command = argv[1];
    o.bundle = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) return nullptr;
            return argv[++i];
        };
        const char* v = nullptr;
        try {
            if (arg == "--opencl") o.opencl = true;
            else if (arg == "--no-queue") o.lend_queue = false;
            else if (!(v = value())) {
                problem = arg + " needs a value";
                return false;
            } else if (arg == "--plugin") o.plugin = std::stoi(v);
            else if (arg == "--context") o.context = v;
            else if (arg == "--input") o.input = v;
            else if (arg == "--output") o.output = v;
            else if (arg == "--contact-sheet") o.contact_sheet = v;
            else if (arg == "--time") {
                o.time = std::stod(v);
                o.time_given = true;
            }
            else if (arg == "--threads") o.threads = static_cast<unsigned int>(std::max(1, std::stoi(v)));
            else if (arg == "--scale") o.scale = std::stod(v);
            else if (arg == "--row-padding") o.row_padding = std::max(0, std::stoi(v));
            else if (arg == "--without-suite") o.host.missing_suites.insert(v);
            else if (arg == "--host-profile") {
                const auto profile = host_profile_from_name(v);
                if (!profile) {
                    problem = std::string("unknown host profile ") + v + " (openfx-1.5 or openfx-1.4)";
                    return false;
                }
                o.host.profile = *profile;
            }
            else if (arg == "--set") {
                const char* eq = std::strchr(v, '=');
                if (!eq) {
                    problem = "--set needs NAME=VALUE";
                    return false;
                }
                o.params.emplace_back(std::string(v, eq), std::string(eq + 1));
            } else if (arg == "--frames") {
                const char* colon = std::strchr(v, ':');
                if (!colon) {
                    problem = "--frames needs A:B";
                    return false;
                }
                o.first = std::stoi(std::string(v, colon));
                o.last = std::stoi(colon + 1);
                o.range = true;
            } else {
                problem = "unknown option " + arg;
                return false;
            }
        } catch (const std::exception&) {
            problem = "bad value for " + arg;
            return false;
        }
    }
    if (!(o.scale > 0 && o.scale <= 1)) { // also refuses NaN
        problem = "--scale must be in (0, 1]";
        return false;
    }
    // Refused here, before any bundle is loaded, when the chosen profile has no OpenCL images.
    if (o.opencl && !offers_opencl_images(o.host.profile)) {
        problem = std::string("--opencl: a host of ") + host_profile_name(o.host.profile) + " has no OpenCL images";
        return false;
    }
    if (o.range && o.last < o.first) {
        problem = "--frames needs A <= B";
        return false;
    }
    if (o.command == "render") {
        if (!o.output.empty() && !writable_frame_type(o.output)) {
            problem = "--output must end in .exr, .tif, .tiff or .png: " + o.output;
            return false;
        }
        if (!o.contact_sheet.empty() && !writable_frame_type(o.contact_sheet)) {
            problem = "--contact-sheet must end in .exr, .tif, .tiff or .png: " + o.contact_sheet;
            return false;
        }
        // A range with A equal to B is one frame and may omit the '#'.
        if (o.range && o.last > o.first && o.output.find('#') == std::string::npos) {
            problem = "--output needs a '#' for the frame number when several frames are rendered";
            return false;
        }
    }
    return true;
}

// Maps the two short names to the OpenFX context identifiers; any other string is passed on
// unchanged.
std::string context_name(const std::string& context) {
    if (context == "filter") return kOfxImageEffectContextFilter;
    if (context == "general") return kOfxImageEffectContextGeneral;
    return context;
}

void print_messages(const Host& host) {
    for (const auto& m : host.messages())
        std::fprintf(stderr, "host message %s [%s]: %s\n", m.type.c_str(), m.id.c_str(), m.text.c_str());
}

// Host messages are printed first, so whatever the plug-in reported appears before the failing
// status.
int fail(const Host& host, const char* what, OfxStatus status) {
    print_messages(host);
    std::fprintf(stderr, "ofx-host: %s failed with status %d\n", what, status);
    return 1;
}

// Loads the bundle, then runs one of the three commands. Every plug-in is loaded, described,
// described in a context and only then instanced, in that order.
int run(const options& o) {
    auto module = PluginModule::Load(o.bundle);
    if (!module) {
        std::fprintf(stderr, "ofx-host: %s\n", module.error().message().c_str());
        return 1;
    }
    Host host(o.host);
    const int count = (*module)->plugin_count();
    // Every plug-in record gets a line. If loading or describing fails, label, group and contexts
    // print empty, and only a plug-in that loaded is unloaded.
    if (o.command == "list") {
        for (int i = 0; i < count; ++i) {
            OfxPlugin* record = (*module)->plugin(i);
            if (!record) continue;
            Plugin plugin(host, **module, record);
            const OfxStatus loaded = plugin.load();
            std::string label, grouping, contexts;
            if (loaded == kOfxStatOK && plugin.describe() == kOfxStatOK) {
                auto& props = *plugin.descriptor()->props;
                label = props.string_value(kOfxPropLabel);
                grouping = props.string_value(kOfxImageEffectPluginPropGrouping);
                for (const auto& c : props.strings(kOfxImageEffectPropSupportedContexts)) contexts += " " + c;
            }
            std::printf("%d %s %u.%u \"%s\" group \"%s\" contexts%s\n", i, record->pluginIdentifier,
                        record->pluginVersionMajor, record->pluginVersionMinor, label.c_str(), grouping.c_str(),
                        contexts.c_str());
            if (loaded == kOfxStatOK) plugin.unload();
        }
        print_messages(host);
        return 0;
    }
    // The index is checked against the count and for a null record before a Plugin is built from
    // it.
    if (o.plugin < 0 || o.plugin >= count || !(*module)->plugin(o.plugin)) {
        std::fprintf(stderr, "ofx-host: the bundle has %d plug-in(s), there is no plug-in %d\n", count, o.plugin);
        return 1;
    }
    Plugin plugin(host, **module, (*module)->plugin(o.plugin));
    if (OfxStatus s = plugin.load(); s != kOfxStatOK) return fail(host, "load", s);
    if (OfxStatus s = plugin.describe(); s != kOfxStatOK) return fail(host, "describe", s);
    const std::string context = context_name(o.context);
    if (OfxStatus s = plugin.describe_in_context(context); s != kOfxStatOK) return fail(host, "describe in context", s);

    // Parameters are listed in definition order. Choice enum values are shown when present,
    // otherwise the quoted choice options.
    if (o.command == "params") {
        const Effect& descriptor = *plugin.context_descriptor(context);
        for (const auto& name : descriptor.params.order) {
            const Param& p = *descriptor.params.find(name);
            std::string extra;
            for (const auto& option : p.props->strings(kOfxParamPropChoiceEnum)) extra += " " + option;
            if (extra.empty())
                for (const auto& option : p.props->strings(kOfxParamPropChoiceOption)) extra += " \"" + option + "\"";
            std::printf("%s %s \"%s\"%s%s\n", name.c_str(), p.type.c_str(), p.props->string_value(kOfxPropLabel).c_str(),
                        extra.empty() ? "" : " options:", extra.c_str());
        }
        plugin.unload();
        return 0;
    }
    if (o.command != "render") return usage("unknown command");
    if (o.input.empty() || o.output.empty()) return usage("render needs --input and --output");

    // A video renders all its frames unless told otherwise; the other inputs render time 0.
    const bool numbered = o.input.find('#') != std::string::npos;
    // With --frames, the start is A. With --time or a numbered sequence, it is the rounded time.
    // Otherwise, as for a video, it is 1. For example, --time 2.6 gives 3, and a sequence without
    // --time gives 0.
    const int first_time = o.range ? o.first : o.time_given || numbered ? static_cast<int>(std::lround(o.time)) : 1;
    auto source = FrameSource::Open(o.input, first_time, o.threads + 2);
    if (!source) {
        std::fprintf(stderr, "ofx-host: %s\n", source.error().message().c_str());
        return 1;
    }
    FrameSource& frames = **source;
    std::vector<double> times;
    // Times are A to B inclusive for --frames, 1 to frame_count for a video without --time, and
    // otherwise the single time, which is 0 unless --time was given.
    if (o.range) {
        for (int f = o.first; f <= o.last; ++f) times.push_back(f);
    } else if (frames.kind() == FrameSource::Kind::video && !o.time_given) {
        if (frames.frame_count() <= 0) {
            std::fprintf(stderr, "ofx-host: cannot tell how many frames %s has; give --frames A:B\n", o.input.c_str());
            return 1;
        }
        for (int f = 1; f <= frames.frame_count(); ++f) times.push_back(f);
        // Checked again here because a video's frame count is known only after it is opened.
        if (times.size() > 1 && o.output.find('#') == std::string::npos)
            return usage("--output needs a '#' for the frame number when several frames are rendered");
    } else {
        times.push_back(o.time);
    }
    // Stills are the same at every time, so only sequences and videos are checked over the rounded
    // first and last times.
    if (frames.kind() != FrameSource::Kind::still) {
        if (auto error = frames.check_frames(static_cast<int>(std::lround(times.front())),
                                             static_cast<int>(std::lround(times.back())))) {
            std::fprintf(stderr, "ofx-host: %s\n", error.message().c_str());
            return 1;
        }
    }
    // The folder of the first output file and of the contact sheet must exist before any
    // rendering. An empty contact-sheet path, or a file with no folder part, is skipped.
    for (const std::string& file : {frame_path(o.output, static_cast<int>(std::lround(times.front()))), o.contact_sheet}) {
        const auto folder = std::filesystem::path(file).parent_path();
        std::error_code ignored;
        if (!file.empty() && !folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
            std::fprintf(stderr, "ofx-host: cannot write %s: there is no folder %s\n", file.c_str(), folder.c_str());
            return 1;
        }
    }

    // Every instance is made and set up alike; how many there are is the plug-in's to say.
    std::vector<std::unique_ptr<Instance>> instances;
    // Builds one instance and answers 0 or an exit status. A frame that cannot be read is handed
    // to the plug-in as a blank frame of the source size. Only unknown, value and unsupported
    // statuses from --set stop the run, and clip preferences are fetched after all parameters are
    // set.
    auto add_instance = [&]() -> int {
        OfxStatus status = kOfxStatOK;
        auto instance = plugin.create_instance(context, &status);
        if (!instance) return fail(host, "create instance", status);
        instance->set_source(
            [&frames](double time) {
                auto frame = frames.read(time);
                return frame ? std::move(*frame) : Frame(frames.width(), frames.height());
            },
            frames.width(), frames.height());
        for (const auto& [name, value] : o.params) {
            const OfxStatus s = instance->set_param(name, value);
            if (s == kOfxStatErrUnknown || s == kOfxStatErrValue || s == kOfxStatErrUnsupported) {
                print_messages(host);
                std::fprintf(stderr, "ofx-host: cannot set %s to \"%s\" (status %d)\n", name.c_str(), value.c_str(), s);
                return 1;
            }
        }
        instance->get_clip_preferences();
        instances.push_back(std::move(instance));
        return 0;
    };
    // The first instance is made before planning because the declared thread safety is read from
    // its effect. The plan then decides how many more to add.
    if (int status = add_instance()) return status;
    const ThreadSafety safety = declared_thread_safety(*plugin.descriptor(), &instances.front()->effect());
    const RenderPlan plan = plan_render(safety, o.threads, times.size());
    while (instances.size() < plan.instances)
        if (int status = add_instance()) return status;
    std::printf("ofx-host: %zu frame(s) of %s on %u thread(s), %zu instance(s); the plug-in is %s\n", times.size(),
                o.input.c_str(), plan.threads, instances.size(), describe(safety).c_str());
    std::fflush(stdout);

    // One request per time, all with the same scale, padding, memory kind and queue choice.
    std::vector<RenderRequest> requests;
    for (double time : times) {
        RenderRequest r;
        r.time = time;
        r.scale_x = r.scale_y = o.scale;
        r.row_padding = o.row_padding;
        r.memory = o.opencl ? RenderRequest::Memory::opencl : RenderRequest::Memory::host;
        r.lend_queue = o.lend_queue;
        requests.push_back(r);
    }
    std::optional<ContactSheet> sheet;
    if (!o.contact_sheet.empty()) sheet.emplace(times);
    std::mutex report_mutex;
    int failures = 0;
    // Takes a lock so that lines and the failure count stay consistent if callbacks run on several
    // threads.
    auto report = [&](const std::string& line, bool failed) {
        std::lock_guard lock(report_mutex);
        std::fprintf(failed ? stderr : stdout, "ofx-host: %s\n", line.c_str());
        std::fflush(failed ? stderr : stdout);
        failures += failed ? 1 : 0;
    };
    // Checks that the source frame at this time can be read, reporting a failure when it cannot.
    auto before = [&](std::size_t i) {
        auto frame = frames.read(requests[i].time);
        if (!frame) report(frame.error().message(), true);
        return frame.has_value();
    };
    // The output path comes from the rounded time. A failed render or write is reported and skips
    // the contact sheet, and a frame shown on the sheet is read again from the source to pair with
    // its result.
    auto done = [&](std::size_t i, RenderResult&& result) {
        const double time = requests[i].time;
        const std::string path = frame_path(o.output, static_cast<int>(std::lround(time)));
        char line[64];
        std::snprintf(line, sizeof line, "%g", time);
        if (result.status != kOfxStatOK) {
            report(std::string("render of time ") + line + " failed with status " + std::to_string(result.status), true);
            return;
        }
        if (auto error = write_frame(path, result.output)) {
            report(error.message(), true);
            return;
        }
        if (sheet && sheet->shows(time))
            if (auto frame = frames.read(time)) sheet->add(time, *frame, result.output);
        std::snprintf(line, sizeof line, " (time %g, render action %.2f s)", time, result.plugin_seconds);
        report("wrote " + path + line, false);
    };
    std::vector<Instance*> renderers;
    for (auto& instance : instances) renderers.push_back(instance.get());
    const RenderTotals totals = render_frames(renderers, plan, requests, before, done);

    print_messages(host);
    // Counts successes as the times minus the failures reported so far, before the contact sheet
    // adds any.
    const std::size_t rendered = times.size() - static_cast<std::size_t>(failures);
    if (sheet) {
        // The contact sheet is written only when every frame succeeded.
        if (failures) std::fprintf(stderr, "ofx-host: %s not written: %d frame(s) failed\n", o.contact_sheet.c_str(), failures);
        else if (auto error = sheet->write(o.contact_sheet)) report(error.message(), true);
        else report("wrote the contact sheet " + o.contact_sheet, false);
    }
    // The share of frame time spent in the render action, or 0 when no frame time was measured.
    // For example, 3 s in the plug-in out of 4 s gives 75% and 25%.
    const double share = totals.frame_seconds > 0 ? totals.plugin_seconds / totals.frame_seconds : 0;
    std::printf("ofx-host: %zu frame(s) in %.2f s, %.2f frames per second; %.0f%% of the time inside the render "
                "action, %.0f%% in the host\n",
                rendered, totals.seconds, totals.seconds > 0 ? static_cast<double>(rendered) / totals.seconds : 0.0,
                100.0 * share, 100.0 * (1.0 - share));
    // Instances are destroyed before the plug-in is unloaded, while its code is still loaded.
    instances.clear();
    plugin.unload();
    return failures ? 1 : 0;
}

} // namespace

// --help is checked before parse because parse needs a command and a bundle. Help goes to stdout
// with status 0, usage errors exit 2, and an exception escaping run exits 1.
int main(int argc, char** argv) {
    options o;
    std::string problem;
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (!parse(argc, argv, o, problem)) return usage(problem.c_str());
    if (o.command != "list" && o.command != "params" && o.command != "render") return usage("unknown command");
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ofx-host: %s\n", e.what());
        return 1;
    }
}
