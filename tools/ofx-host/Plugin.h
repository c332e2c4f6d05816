#pragma once

#include "core/Error.h"
#include "core/Expected.h"
#include "ofx/api/OfxCore.h"
#include "tools/ofx-host/HostObjects.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvell::ofx::host {

class Host;
class Instance;

/// A loaded ".ofx.bundle": the module from Contents/Linux-x86-64/<name>.ofx and its entry points.
class PluginModule {
public:
    /// Loads the module of the bundle folder (or of a module file given directly).
    static expected<std::unique_ptr<PluginModule>, Error> Load(const std::string& bundle_path);
    /// The entry points of a plug-in linked into this program, so that a test sees the plug-in's
    /// process-wide objects (its caches) as the plug-in does. Nothing is loaded or unloaded.
    static std::unique_ptr<PluginModule> Linked(int (*get_count)(), OfxPlugin* (*get_plugin)(int));
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& module_path() const { return module_path_; }
    const std::string& bundle_path() const { return bundle_path_; }
    /// OfxGetNumberOfPlugins and OfxGetPlugin, as the module answers them.
    int plugin_count() const { return get_count_(); }
    OfxPlugin* plugin(int index) const { return get_plugin_(index); }

private:
    PluginModule() = default;
    void* library_ = nullptr;
    std::string module_path_;
    std::string bundle_path_;
    int (*get_count_)() = nullptr;
    OfxPlugin* (*get_plugin_)(int) = nullptr;
};

/// Drives one plug-in record through its actions, as a host's application would.
class Plugin {
public:
    Plugin(Host& host, const PluginModule& module, OfxPlugin* record);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    OfxPlugin* record() const { return record_; }
    Host& host() const { return host_; }

    /// The raw main entry, for actions with unusual arguments.
    OfxStatus call(const char* action, const void* handle, PropertySet* in_args, PropertySet* out_args);

    /// setHost, then the Load action.
    OfxStatus load();
    OfxStatus unload();
    OfxStatus describe();
    OfxStatus describe_in_context(const std::string& context);
    Effect* descriptor() { return descriptor_.get(); }
    Effect* context_descriptor(const std::string& context);

    /// A new instance in a described context; null with the status when creation failed.
    std::unique_ptr<Instance> create_instance(const std::string& context, OfxStatus* status = nullptr);
    /// The instance of a saved node: every (name, value) of `saved`, in the forms of
    /// Instance::set_param, is the parameter's value when the create-instance action comes, as
    /// hosts restore saved projects. A host whose profile announces restored values then sends one
    /// instance-changed action per saved parameter, in order (restored_change_reason). Null with
    /// the status when a value or the creation failed.
    std::unique_ptr<Instance> load_instance(const std::string& context,
                                            const std::vector<std::pair<std::string, std::string>>& saved,
                                            OfxStatus* status = nullptr);

private:
    Host& host_;
    std::string bundle_path_;
    OfxPlugin* record_;
    std::unique_ptr<Effect> descriptor_;
    std::map<std::string, std::unique_ptr<Effect>> context_descriptors_;
};

/// A new effect object of the host (descriptor or instance) with its property and parameter sets.
std::unique_ptr<Effect> make_effect(Host& host, bool is_descriptor, const PropertySchema& schema);

} // namespace korvell::ofx::host
