#pragma once

// The plug-in module loaded by the test host from a fresh copy of its bundle, with a user folder
// of its own whose compiled-program cache is the build folder's (only the first test process of
// a build compiles the kernels). Instances are reached through the host's actions; a test reads
// an instance's States through the object the plug-in keeps in the instance's properties.

#include "ofx/api/OfxImageEffect.h"
#include "ofx/plugin/Interaction.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/HostObjects.h"
#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/Plugin.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef KORVELL_PLUGIN_TEST_CACHE
#error "KORVELL_PLUGIN_TEST_CACHE must name the build folder's cache for the plug-in tests"
#endif

namespace korvell::test {

/// Runs before main, ahead of any OpenCL call: PoCL reads POCL_CACHE_DIR once.
inline const bool plugin_test_environment = [] {
    const std::string base = KORVELL_PLUGIN_TEST_CACHE;
    std::filesystem::create_directories(base + "/pocl");
    std::filesystem::create_directories(base + "/programs");
    ::setenv("POCL_CACHE_DIR", (base + "/pocl").c_str(), 1);
    return true;
}();

/// A float RGBA frame whose values tell position and channel, inside 0..1.
inline ofx::host::Frame position_frame(int width, int height) {
    ofx::host::Frame frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                frame.row(y)[x * 4 + c] =
                    static_cast<float>((y * width + x) * 4 + c) / static_cast<float>(width * height * 4);
    return frame;
}

class PluginHost {
public:
    /// `module` is the built module file; `name` the bundle's name without ".ofx.bundle".
    PluginHost(const std::string& module, const std::string& name, ofx::host::HostOptions options = {})
        : log_env_("OFX_PLUGIN_LOGFILE", dir_ / "ofx.log"), user_env_("KORVELL_USER_LOCAL", dir_ / "user"),
          host_(std::move(options)) {
        namespace fs = std::filesystem;
        const fs::path bundle = dir_.path() / (name + ".ofx.bundle");
        const fs::path source_bundle = fs::path(module).parent_path().parent_path().parent_path();
        fs::create_directories(bundle / "Contents" / "Linux-x86-64");
        fs::copy_file(module, bundle / "Contents" / "Linux-x86-64" / fs::path(module).filename());
        if (fs::exists(source_bundle / "Contents" / "Resources"))
            fs::create_directory_symlink(source_bundle / "Contents" / "Resources", bundle / "Contents" / "Resources");
        // The user container's root; its program cache is the build's.
        const fs::path root = dir_.path() / "user" / "korvell" / "com.korvell.varmont_breath.v7";
        fs::create_directories(root);
        fs::create_directory_symlink(std::string(KORVELL_PLUGIN_TEST_CACHE) + "/programs", root / "opencl_cache");
        auto loaded = ofx::host::PluginModule::Load(bundle.string());
        if (!loaded) throw std::runtime_error(loaded.error().message());
        module_ = std::move(*loaded);
        if (OfxPlugin* record = module_->plugin(0)) plugin_ = std::make_unique<ofx::host::Plugin>(host_, *module_, record);
    }
    ~PluginHost() { plugin_.reset(); }
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    ofx::host::Host& host() { return host_; }
    ofx::host::PluginModule& module() { return *module_; }
    bool has_plugin() const { return plugin_ != nullptr; }
    ofx::host::Plugin& plugin() { return *plugin_; }

    /// Load, describe and describe in `context`; true when all answered OK.
    bool describe(const std::string& context = kOfxImageEffectContextFilter) {
        return plugin_ && plugin_->load() == kOfxStatOK && plugin_->describe() == kOfxStatOK &&
               plugin_->describe_in_context(context) == kOfxStatOK;
    }

    /// Load, describe and an instance in the context over `source`; null when a step failed.
    std::unique_ptr<ofx::host::Instance> instance(const ofx::host::Frame& source,
                                                  const std::string& context = kOfxImageEffectContextFilter) {
        if (!describe(context)) return nullptr;
        auto made = plugin_->create_instance(context);
        if (made) made->set_source(source);
        return made;
    }

    /// The plug-in's own object behind a host instance (the module's code, same definitions).
    static ofx::Interaction& interaction(ofx::host::Instance& instance) {
        void* data = instance.effect().props->pointer_value(kOfxPropInstanceData, 0);
        if (!data) throw std::runtime_error("the instance has no instance data");
        return static_cast<ofx::Interaction&>(*static_cast<OFX::ImageEffect*>(data));
    }

    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedEnv log_env_;
    ScopedEnv user_env_;
    ofx::host::Host host_;
    std::unique_ptr<ofx::host::PluginModule> module_;
    std::unique_ptr<ofx::host::Plugin> plugin_;
};

} // namespace korvell::test
