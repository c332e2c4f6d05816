#pragma once

#include "framework/processor/Settings.h"

namespace korvell::test {

/// Restores the four process-wide settings a test changes, so tests run in one process too.
class SettingsGuard {
public:
    SettingsGuard()
        : mode_(processor::get_stream_input_mode()), camera_(processor::get_camera_input_enabled()),
          extended_(processor::get_extended_inputs_enabled()), overlay_(processor::get_false_colors_overlay_type()) {}
    ~SettingsGuard() {
        processor::set_stream_input_mode(mode_);
        processor::set_camera_input_enabled(camera_);
        processor::set_extended_inputs_enabled(extended_);
        processor::set_false_colors_overlay_type(overlay_);
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    int mode_;
    bool camera_;
    bool extended_;
    int overlay_;
};

} // namespace korvell::test
