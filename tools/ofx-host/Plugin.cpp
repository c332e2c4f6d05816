/*
 * Loads OpenFX plug-in modules with dlopen, or wraps entry points linked into the program, and
 * drives one plug-in record through setHost, load, describe, describe-in-context and
 * create-instance. PluginModule resolves the module file and the two exported entry points. Plugin
 * sends actions through the record's main entry and keeps the general descriptor plus one
 * descriptor per context. It builds instances only from a context that has already been described.
 * A saved node's values are restored before the create-instance action is sent.
 */
#include "tools/ofx-host/Plugin.h"

#include "ofx/api/OfxImageEffect.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/Schemas.h"

#include <dlfcn.h>

#include <filesystem>

namespace korvell::ofx::host {

namespace {

/// "<dir>/<name>.ofx.bundle" gives "<dir>/<name>.ofx.bundle/Contents/Linux-x86-64/<name>.ofx".
std::string module_of_bundle(const std::filesystem::path& bundle) {
    std::string name = bundle.filename().string();
    // A path ending in a separator, such as "fx/Blur.ofx.bundle/", has an empty filename, so the
    // name comes from the last real component.
    if (name.empty()) name = bundle.parent_path().filename().string();
    const std::string suffix = ".ofx.bundle";
    // "Blur.ofx.bundle" becomes "Blur"; a folder without the suffix keeps its whole name.
    if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return (bundle / "Contents" / "Linux-x86-64" / (name + ".ofx")).string();
}

} // namespace

expected<std::unique_ptr<PluginModule>, Error> PluginModule::Load(const std::string& bundle_path) {
    std::error_code ec;
    const std::filesystem::path path(bundle_path);
    // A missing path is not a folder, so it is taken as a module file and then fails the
    // regular-file check. Passing ec keeps filesystem errors from throwing.
    const bool is_folder = std::filesystem::is_directory(path, ec);
    const std::string module = is_folder ? module_of_bundle(path) : bundle_path;
    if (!std::filesystem::is_regular_file(module, ec))
        return unexpected(Error{ErrorCode::not_found, "No plug-in module at " + module});

    std::unique_ptr<PluginModule> loaded(new PluginModule());
    loaded->module_path_ = module;
    // Only a bundle folder has a bundle path. A module file given directly leaves it empty, and
    // describe passes that empty path to the plug-in.
    loaded->bundle_path_ = is_folder ? bundle_path : std::string();
    // RTLD_NOW resolves every symbol at load, so missing ones fail here rather than during an
    // action. RTLD_LOCAL keeps the module's symbols out of lookups for modules loaded later.
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifdef KORVELL_SANITIZE_BUILD
    // The leak report at exit can name a module's functions only while the module stays mapped.
    flags |= RTLD_NODELETE;
#endif
    loaded->library_ = ::dlopen(module.c_str(), flags);
    if (!loaded->library_) {
        const char* reason = ::dlerror();
        return unexpected(Error{ErrorCode::failed, "Cannot load " + module + ": " + (reason ? reason : "")});
    }
    loaded->get_count_ = reinterpret_cast<int (*)()>(::dlsym(loaded->library_, "OfxGetNumberOfPlugins"));
    loaded->get_plugin_ = reinterpret_cast<OfxPlugin* (*)(int)>(::dlsym(loaded->library_, "OfxGetPlugin"));
    // Returning the error destroys loaded, whose destructor closes the library just opened.
    if (!loaded->get_count_ || !loaded->get_plugin_)
        return unexpected(Error{ErrorCode::failed, module + " does not export the OpenFX entry points"});
    return loaded;
}

std::unique_ptr<PluginModule> PluginModule::Linked(int (*get_count)(), OfxPlugin* (*get_plugin)(int)) {
    // library_ stays null, so the destructor closes nothing.
    std::unique_ptr<PluginModule> linked(new PluginModule());
    linked->get_count_ = get_count;
    linked->get_plugin_ = get_plugin;
    return linked;
}

PluginModule::~PluginModule() {
    if (library_) ::dlclose(library_);
}

std::unique_ptr<Effect> make_effect(Host& host, bool is_descriptor, const PropertySchema& schema) {
    auto effect = std::make_unique<Effect>();
    effect->host = &host;
    effect->is_descriptor = is_descriptor;
    effect->props = std::make_unique<PropertySet>(is_descriptor ? "effect descriptor" : "effect instance", schema);
    effect->params.props = std::make_unique<PropertySet>("parameter set", param_set_schema());
    effect->params.is_descriptor = is_descriptor;
    return effect;
}

Plugin::Plugin(Host& host, const PluginModule& module, OfxPlugin* record)
    : host_(host), bundle_path_(module.bundle_path()), record_(record) {}

Plugin::~Plugin() = default;

OfxStatus Plugin::call(const char* action, const void* handle, PropertySet* in_args, PropertySet* out_args) {
    // A null record or main entry answers bad handle. Null argument sets are passed to the plug-in
    // as null handles.
    if (!record_ || !record_->mainEntry) return kOfxStatErrBadHandle;
    return record_->mainEntry(action, handle, in_args ? in_args->handle() : nullptr,
                              out_args ? out_args->handle() : nullptr);
}

OfxStatus Plugin::load() {
    if (!record_) return kOfxStatErrBadHandle;
    // The host structure is set before the Load action, as OpenFX requires.
    record_->setHost(host_.ofx_host());
    return call(kOfxActionLoad, nullptr, nullptr, nullptr);
}

OfxStatus Plugin::unload() { return call(kOfxActionUnload, nullptr, nullptr, nullptr); }

OfxStatus Plugin::describe() {
    descriptor_ = make_effect(host_, true, effect_descriptor_schema());
    // The file path is set before the action, so the plug-in can read it while describing itself.
    descriptor_->props->set_string(kOfxPluginPropFilePath, 0, bundle_path_);
    return call(kOfxActionDescribe, descriptor_->handle(), nullptr, nullptr);
}

OfxStatus Plugin::describe_in_context(const std::string& context) {
    auto descriptor = make_effect(host_, true, effect_descriptor_schema());
    descriptor->props->set_string(kOfxPluginPropFilePath, 0, bundle_path_);
    PropertySet in_args("describe-in-context arguments", {string_prop(kOfxImageEffectPropContext, 1, {context})});
    const OfxStatus status = call(kOfxImageEffectActionDescribeInContext, descriptor->handle(), &in_args, nullptr);
    // The descriptor is kept even when the action failed, and it replaces any earlier one for the
    // same context.
    context_descriptors_[context] = std::move(descriptor);
    return status;
}

Effect* Plugin::context_descriptor(const std::string& context) {
    const auto found = context_descriptors_.find(context);
    return found == context_descriptors_.end() ? nullptr : found->second.get();
}

std::unique_ptr<Instance> Plugin::create_instance(const std::string& context, OfxStatus* status) {
    Effect* descriptor = context_descriptor(context);
    if (!descriptor) {
        // Only a context passed to describe_in_context has a descriptor.
        if (status) *status = kOfxStatErrValue;
        return nullptr;
    }
    auto instance = std::make_unique<Instance>(*this, *descriptor, context);
    const OfxStatus created = instance->create();
    if (status) *status = created;
    // On failure the new instance is destroyed here, and only the status reports it.
    if (created != kOfxStatOK) return nullptr;
    return instance;
}

std::unique_ptr<Instance> Plugin::load_instance(const std::string& context,
                                                const std::vector<std::pair<std::string, std::string>>& saved,
                                                OfxStatus* status) {
    const auto fail = [status](OfxStatus failed) -> std::unique_ptr<Instance> {
        if (status) *status = failed;
        return nullptr;
    };
    Effect* descriptor = context_descriptor(context);
    if (!descriptor) return fail(kOfxStatErrValue);
    auto instance = std::make_unique<Instance>(*this, *descriptor, context);
    // Values are restored in the given order, before creation. The first failure stops the load
    // and returns its status.
    for (const auto& [name, value] : saved)
        if (const OfxStatus restored = instance->restore_param(name, value); restored != kOfxStatOK)
            return fail(restored);
    if (const OfxStatus created = instance->create(); created != kOfxStatOK) return fail(created);
    // When the profile gives no reason, no instance-changed actions are sent. The statuses of the
    // ones that are sent do not change the result.
    if (const char* reason = restored_change_reason(host_.options().profile))
        for (const auto& [name, value] : saved) instance->instance_changed(name, kOfxTypeParameter, reason);
    if (status) *status = kOfxStatOK;
    return instance;
}

} // namespace korvell::ofx::host
