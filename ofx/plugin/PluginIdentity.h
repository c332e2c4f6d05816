#pragma once

#include "framework/processor/FeatureState.h"
#include "ofx/contexts/ContextSet.h"

#include <string>

// Who the plug-in is, fixed at registration.
namespace korvell::ofx::identity {

inline constexpr const char* identifier = "com.korvell.varmont_breath.v7";
inline constexpr const char* label = "Korvell Varmont Breath and Damage";
inline constexpr const char* description = "Korvell Varmont Breath OFX Plugin is a tool for create realistic film "
                                           "breath, gate weave and film damage emulation.";
inline constexpr const char* version_label = "v7";
inline constexpr int major_version = 7;
inline constexpr int minor_version = 4;
inline constexpr int micro_version = 1;
inline constexpr int build_version = 614;
inline constexpr const char* pre_release = "-beta3";
inline constexpr int build_number = 1;
inline constexpr const char* grouping = "Film Emulation";
/// Empty: the kernels come from the source embedded in the module.
inline constexpr const char* kernel_library_path = "";

/// This build's panels: film print, vignette, film breath, gate weave, film damage and overscan.
inline constexpr FeatureWords build_features{static_cast<std::int32_t>(processor::build_feature_word_1),
                                             static_cast<std::int32_t>(processor::build_feature_word_2)};

/// "<label> 7.4.1", followed by "<pre-release>.build<build number>" when the pre-release suffix
/// is not empty: "Korvell Varmont Breath and Damage 7.4.1-beta3.build1".
std::string display_name();
std::string display_name(const std::string& label, int major, int minor, int micro, const std::string& pre_release,
                         int build_number);

} // namespace korvell::ofx::identity
