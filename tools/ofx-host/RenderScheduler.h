#pragma once

#include "tools/ofx-host/HostObjects.h"
#include "tools/ofx-host/Instance.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace korvell::ofx::host {

/// What a plug-in declares about rendering several frames at once.
struct ThreadSafety {
    enum class Level { unsafe, instance_safe, fully_safe };
    Level level = Level::instance_safe;
    bool single_instance = false; ///< at most one instance may exist
    bool sequential = false;      ///< frames one at a time, in order, on one instance
};

/// The declaration of a plug-in's descriptor; an instance may ask for sequential rendering too.
ThreadSafety declared_thread_safety(const Effect& descriptor, const Effect* instance = nullptr);

/// How a host renders a run of frames within a declaration.
struct RenderPlan {
    enum class Lock {
        none,         ///< any number of render actions at once, also on one instance
        per_instance, ///< one render action of an instance at a time
        global,       ///< one render action at a time, whatever the instance
    };
    unsigned int threads = 1;   ///< host threads: reading, transfer and writing go on at once
    unsigned int instances = 1; ///< instance i serves threads i, i + instances, ...
    Lock lock = Lock::per_instance;
    bool in_order = false; ///< frames in the order asked, each after the last one finished
};

/// The plan for `frames` frames on at most `threads` threads: one instance per thread where the
/// plug-in is instance-safe and allows several, one shared instance where it is fully safe, and a
/// lock around every render action where it is unsafe or allows one instance only.
RenderPlan plan_render(const ThreadSafety& safety, unsigned int threads, std::size_t frames);

/// "unsafe", "instance-safe" or "fully safe", with ", one instance" and ", sequential" as declared.
std::string describe(const ThreadSafety& safety);

/// Time spent on a run of frames.
struct RenderTotals {
    double seconds = 0;        ///< from the first frame started to the last one handed over
    double frame_seconds = 0;  ///< per frame from its start to the end of `done`, summed
    double plugin_seconds = 0; ///< inside the render actions, summed
};

/// Renders `requests` as `plan` says on `instances` (at least plan.instances, each created and set
/// up alike), each in a sequence render of its own. `before` runs on the rendering thread ahead of
/// each frame (reading its source); when it answers false the frame is not rendered and `done`
/// gets a failed result. `done` gets each frame as it finishes, on the thread that rendered it.
RenderTotals render_frames(const std::vector<Instance*>& instances, const RenderPlan& plan,
                           const std::vector<RenderRequest>& requests,
                           const std::function<bool(std::size_t index)>& before,
                           const std::function<void(std::size_t index, RenderResult&& result)>& done);

} // namespace korvell::ofx::host
