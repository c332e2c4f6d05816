#pragma once

// A plug-in linked into the test program, driven through the test host, for tests that look at
// the plug-in's process-wide objects (its caches, the device cache, the texture pool) as the
// plug-in sees them.

#include "tests/ofx/plugin/PluginHost.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The entry points of the plug-in linked into the test program (its registration).
extern "C" int OfxGetNumberOfPlugins(void);
extern "C" OfxPlugin* OfxGetPlugin(int nth);

namespace korvell::test {

/// The plug-in linked into this test program (its registration decides which), driven through
/// the test host. Its factory lives as long as the process, so the user folder and the log are
/// made once per process.
class LinkedPluginHost {
public:
    LinkedPluginHost() : host_() {
        static const TempDir dir;
        static const bool prepared = [] {
            ::setenv("OFX_PLUGIN_LOGFILE", (dir / "ofx.log").c_str(), 1);
            ::setenv("KORVELL_USER_LOCAL", (dir / "user").c_str(), 1);
            const auto root = dir.path() / "user" / "korvell" / "com.korvell.varmont_breath.v7";
            std::filesystem::create_directories(root);
            std::filesystem::create_directory_symlink(std::string(KORVELL_PLUGIN_TEST_CACHE) + "/programs",
                                                      root / "opencl_cache");
            return true;
        }();
        (void)prepared;
        module_ = ofx::host::PluginModule::Linked(&OfxGetNumberOfPlugins, &OfxGetPlugin);
        plugin_ = std::make_unique<ofx::host::Plugin>(host_, *module_, module_->plugin(0));
    }
    ~LinkedPluginHost() { plugin_.reset(); }
    LinkedPluginHost(const LinkedPluginHost&) = delete;
    LinkedPluginHost& operator=(const LinkedPluginHost&) = delete;

    ofx::host::Host& host() { return host_; }

    /// Load, describe and an instance in the filter context over `source`; null when a step failed.
    std::unique_ptr<ofx::host::Instance> instance(const ofx::host::Frame& source) {
        if (plugin_->load() != kOfxStatOK || plugin_->describe() != kOfxStatOK ||
            plugin_->describe_in_context(kOfxImageEffectContextFilter) != kOfxStatOK)
            return nullptr;
        auto made = plugin_->create_instance(kOfxImageEffectContextFilter);
        if (made) made->set_source(source);
        return made;
    }

private:
    ofx::host::Host host_;
    std::unique_ptr<ofx::host::PluginModule> module_;
    std::unique_ptr<ofx::host::Plugin> plugin_;
};

} // namespace korvell::test
