#pragma once

#include "ofx/api/OfxImageEffect.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/Plugin.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace korvell::test {

/// A 64 x 48 float RGBA frame whose every value tells its position and channel.
inline ofx::host::Frame ramp_frame(int width = 64, int height = 48, float seed = 0) {
    ofx::host::Frame frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                frame.row(y)[x * 4 + c] = seed + static_cast<float>(y * 1000 + x * 4 + c) / 65536.0f;
    return frame;
}

/// The test plug-in loaded by the test host from a fresh copy of its bundle: a module has
/// process-wide state (load counter, host description, logs), and a copy at another path is a
/// new module with all of it unset. Its OpenFX log goes to a file of its own.
class TestPluginHost {
public:
    explicit TestPluginHost(ofx::host::HostOptions options = {})
        : log_env_("OFX_PLUGIN_LOGFILE", dir_ / "ofx.log"), host_(std::move(options)) {
        const std::filesystem::path module = std::filesystem::path(dir_.str()) / "KorvellTestCopy.ofx.bundle" /
                                             "Contents" / "Linux-x86-64" / "KorvellTestCopy.ofx";
        std::filesystem::create_directories(module.parent_path());
        std::filesystem::copy_file(KORVELL_TEST_PLUGIN_MODULE, module);
        auto loaded = ofx::host::PluginModule::Load(dir_ / "KorvellTestCopy.ofx.bundle");
        if (!loaded) throw std::runtime_error(loaded.error().message());
        module_ = std::move(*loaded);
        if (OfxPlugin* record = module_->plugin(0)) plugin_ = std::make_unique<ofx::host::Plugin>(host_, *module_, record);
    }
    ~TestPluginHost() { plugin_.reset(); }

    ofx::host::Host& host() { return host_; }
    ofx::host::PluginModule& module() { return *module_; }
    ofx::host::Plugin& plugin() { return *plugin_; }

    /// Load, describe and describe in the filter context; true when all answered OK.
    bool describe(const std::string& context = kOfxImageEffectContextFilter) {
        return plugin_->load() == kOfxStatOK && plugin_->describe() == kOfxStatOK &&
               plugin_->describe_in_context(context) == kOfxStatOK;
    }

    /// Load, describe and an instance in the filter context over a ramp frame; null when a step
    /// failed.
    std::unique_ptr<ofx::host::Instance> ramp_instance() {
        if (!describe()) return nullptr;
        auto instance = plugin_->create_instance(kOfxImageEffectContextFilter);
        if (instance) instance->set_source(ramp_frame());
        return instance;
    }

    std::vector<std::string> log_lines() const {
        std::ifstream in(dir_ / "ofx.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    /// True when some line of the OFX log ends with `text`.
    bool logged(const std::string& text) const {
        for (const auto& line : log_lines())
            if (line.ends_with(text)) return true;
        return false;
    }

    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedEnv log_env_;
    ofx::host::Host host_;
    std::unique_ptr<ofx::host::PluginModule> module_;
    std::unique_ptr<ofx::host::Plugin> plugin_;
};

} // namespace korvell::test
