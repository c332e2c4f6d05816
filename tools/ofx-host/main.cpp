// ofx-host: loads an OpenFX bundle, lists its plug-ins and parameters, and renders image files
// through it. See README.md, "The OpenFX test host", for the command line.
#include "ofx/api/OfxImageEffect.h"
#include "tools/ofx-host/Frame.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/Plugin.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace korvell::ofx::host;

constexpr const char* usage_text =
    "usage: ofx-host list <bundle>\n"
    "       ofx-host params <bundle> [--plugin N] [--context NAME]\n"
    "       ofx-host render <bundle> --input FILE --output FILE [options]\n"
    "options:\n"
    "  --plugin N            plug-in index in the bundle (default 0)\n"
    "  --context NAME        filter (default) or general\n"
    "  --set NAME=VALUE      set a parameter before rendering (repeatable)\n"
    "  --time T              time of the frame (default 0)\n"
    "  --frames A:B          render times A to B; '#' in --output becomes the frame number\n"
    "  --threads N           render N frames at once (default 1)\n"
    "  --scale S             render scale, as for proxies (default 1)\n"
    "  --row-padding BYTES   extra bytes after every image row (default 0)\n"
    "  --opencl              hand images over as OpenCL buffers with the host's command queue\n"
    "  --no-queue            with --opencl: lend no command queue\n"
    "  --without-suite NAME  act as a host without that suite, NAME or NAME:VERSION (repeatable)\n"
    "  --host-profile NAME   act as a host of that generation: openfx-1.5 (default) or openfx-1.4\n";

struct options {
    std::string command, bundle, input, output, context = "filter";
    int plugin = 0;
    std::vector<std::pair<std::string, std::string>> params;
    double time = 0;
    int first = 0, last = 0;
    bool range = false;
    unsigned int threads = 1;
    double scale = 1;
    int row_padding = 0;
    bool opencl = false, lend_queue = true;
    HostOptions host;
};

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "ofx-host: %s\n", problem);
    std::fputs(usage_text, stderr);
    return 2;
}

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
            else if (arg == "--time") o.time = std::stod(v);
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
    if (o.opencl && !offers_opencl_images(o.host.profile)) {
        problem = std::string("--opencl: a host of ") + host_profile_name(o.host.profile) + " has no OpenCL images";
        return false;
    }
    if (o.range && o.last < o.first) {
        problem = "--frames needs A <= B";
        return false;
    }
    return true;
}

std::string context_name(const std::string& context) {
    if (context == "filter") return kOfxImageEffectContextFilter;
    if (context == "general") return kOfxImageEffectContextGeneral;
    return context;
}

std::string frame_path(const std::string& pattern, int frame) {
    const auto hash = pattern.find('#');
    if (hash == std::string::npos) return pattern;
    char number[16];
    std::snprintf(number, sizeof number, "%04d", frame);
    return pattern.substr(0, hash) + number + pattern.substr(hash + 1);
}

void print_messages(const Host& host) {
    for (const auto& m : host.messages())
        std::fprintf(stderr, "host message %s [%s]: %s\n", m.type.c_str(), m.id.c_str(), m.text.c_str());
}

int fail(const Host& host, const char* what, OfxStatus status) {
    print_messages(host);
    std::fprintf(stderr, "ofx-host: %s failed with status %d\n", what, status);
    return 1;
}

int run(const options& o) {
    auto module = PluginModule::Load(o.bundle);
    if (!module) {
        std::fprintf(stderr, "ofx-host: %s\n", module.error().message().c_str());
        return 1;
    }
    Host host(o.host);
    const int count = (*module)->plugin_count();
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
    if (o.plugin < 0 || o.plugin >= count || !(*module)->plugin(o.plugin)) {
        std::fprintf(stderr, "ofx-host: the bundle has %d plug-in(s), there is no plug-in %d\n", count, o.plugin);
        return 1;
    }
    Plugin plugin(host, **module, (*module)->plugin(o.plugin));
    if (OfxStatus s = plugin.load(); s != kOfxStatOK) return fail(host, "load", s);
    if (OfxStatus s = plugin.describe(); s != kOfxStatOK) return fail(host, "describe", s);
    const std::string context = context_name(o.context);
    if (OfxStatus s = plugin.describe_in_context(context); s != kOfxStatOK) return fail(host, "describe in context", s);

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

    auto frame = read_frame(o.input);
    if (!frame) {
        std::fprintf(stderr, "ofx-host: %s\n", frame.error().message().c_str());
        return 1;
    }
    OfxStatus status = kOfxStatOK;
    auto instance = plugin.create_instance(context, &status);
    if (!instance) return fail(host, "create instance", status);
    instance->set_source(std::move(*frame));
    for (const auto& [name, value] : o.params) {
        const OfxStatus s = instance->set_param(name, value);
        if (s == kOfxStatErrUnknown || s == kOfxStatErrValue || s == kOfxStatErrUnsupported) {
            std::fprintf(stderr, "ofx-host: cannot set %s to \"%s\" (status %d)\n", name.c_str(), value.c_str(), s);
            return 1;
        }
    }
    instance->get_clip_preferences();

    std::vector<RenderRequest> requests;
    std::vector<std::string> outputs;
    const int first = o.range ? o.first : 0, last = o.range ? o.last : 0;
    for (int f = first; f <= last; ++f) {
        RenderRequest r;
        r.time = o.range ? f : o.time;
        r.scale_x = r.scale_y = o.scale;
        r.row_padding = o.row_padding;
        r.memory = o.opencl ? RenderRequest::Memory::opencl : RenderRequest::Memory::host;
        r.lend_queue = o.lend_queue;
        requests.push_back(r);
        outputs.push_back(o.range ? frame_path(o.output, f) : o.output);
    }
    const auto results = instance->render_all(requests, o.threads);
    int failures = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].status != kOfxStatOK) {
            std::fprintf(stderr, "ofx-host: render of time %g failed with status %d\n", requests[i].time,
                         results[i].status);
            ++failures;
            continue;
        }
        if (auto error = write_frame(outputs[i], results[i].output)) {
            std::fprintf(stderr, "ofx-host: %s\n", error.message().c_str());
            ++failures;
        }
    }
    print_messages(host);
    instance.reset();
    plugin.unload();
    return failures ? 1 : 0;
}

} // namespace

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
