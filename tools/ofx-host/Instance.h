#pragma once

#include "ofx/api/OfxCore.h"
#include "tools/ofx-host/Frame.h"
#include "tools/ofx-host/HostObjects.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvell::ofx::host {

class Plugin;

/// The instance's copy of a described parameter, starting at its default.
std::unique_ptr<Param> instance_param(const Param& described);

/// One render call as a host makes it.
struct RenderRequest {
    enum class Memory { host, opencl };
    double time = 0;
    double scale_x = 1, scale_y = 1;       ///< proxies and thumbnails render below 1
    std::optional<OfxRectI> window;        ///< default: the whole image at the render scale
    int row_padding = 0;                   ///< bytes added after every image row
    Memory memory = Memory::host;          ///< OpenCL: images are cl_mem buffers
    bool lend_queue = true;                ///< OpenCL: pass the host's command queue
    bool top_down = false;                 ///< host memory: top row first, negative row bytes
    std::set<std::string> withheld;        ///< clips whose images the host does not deliver
    std::set<std::string> without_pixels;  ///< clips whose images come with a null "OfxImagePropData"
    /// Held for the duration of the render action when set: how a host keeps to a plug-in's
    /// declared thread safety while its own work for other frames goes on.
    std::mutex* action_lock = nullptr;
};

struct RenderResult {
    OfxStatus status = kOfxStatFailed;
    Frame output;
    int images_fetched = 0;
    int images_unreleased = 0; ///< images the plug-in did not give back
    bool padding_intact = true; ///< nothing was written past a row's pixels
    double plugin_seconds = 0;  ///< time spent inside the render action
    std::chrono::steady_clock::time_point plugin_start{}; ///< when the render action began
};

/// One effect instance: its clips and parameters, and the actions a host sends to it.
class Instance {
public:
    Instance(Plugin& plugin, Effect& descriptor, const std::string& context);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    Effect& effect() { return *effect_; }
    Plugin& plugin() { return plugin_; }
    const std::string& context() const { return context_; }

    /// Sends the create-instance action; done by Plugin::create_instance.
    OfxStatus create();
    /// Sends the destroy-instance action (at most once; the destructor sends it otherwise).
    OfxStatus destroy();

    /// The source frame at every time, or a frame per time. The project size is that of the
    /// frame at time 0 unless given; every source frame has the project size.
    void set_source(Frame frame);
    void set_source(std::function<Frame(double)> source);
    void set_source(std::function<Frame(double)> source, int width, int height);
    const std::function<Frame(double)>& source() const { return source_; }

    /// Sets a parameter as the user would and sends the instance-changed actions. `value` is
    /// parsed by the parameter's type: "3", "0.5", "0.1,0.2", "true", or the string / option id.
    OfxStatus set_param(const std::string& name, const std::string& value);
    /// Sets a parameter's value in the same forms without telling the plug-in, as a host restores
    /// a saved node before it creates the instance (Plugin::load_instance).
    OfxStatus restore_param(const std::string& name, const std::string& value);
    /// The current value as text in the same form.
    std::string param_value(const std::string& name) const;
    /// Begin-changed, changed and end-changed for one parameter or clip; the changed status.
    OfxStatus instance_changed(const std::string& name, const std::string& type, const std::string& reason,
                               double time = 0);

    OfxStatus get_clip_preferences();
    /// The begin- and end-sequence-render actions around renders of times `first` to `last`;
    /// `sequential`: the frames come one at a time, in order.
    OfxStatus begin_sequence(double first, double last, bool sequential, bool opencl);
    OfxStatus end_sequence(double first, double last, bool sequential, bool opencl);
    RenderResult render(const RenderRequest& request);
    /// Renders all requests on `threads` threads at once, in the given order of starting, on this
    /// one instance whatever thread safety the plug-in declares (a stress test; render_frames
    /// keeps to the declaration).
    std::vector<RenderResult> render_all(const std::vector<RenderRequest>& requests, unsigned int threads);

private:
    Plugin& plugin_;
    std::string context_;
    std::unique_ptr<Effect> effect_;
    std::function<Frame(double)> source_;
    int source_width_ = 0, source_height_ = 0;
    bool created_ = false;
};

} // namespace korvell::ofx::host
