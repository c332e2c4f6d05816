#pragma once

#include "core/State.h"

#include <cstdint>

namespace korvell::processor {

/// The feature words of this build: word 1 selects the effect panels (print film, vignette, film
/// breath, gate weave, film damage, overscan), word 2 gives their enable switches' defaults.
inline constexpr std::uint32_t build_feature_word_1 = 0x30d000;
inline constexpr std::uint32_t build_feature_word_2 = 0x30c080;

/// Writes the tool-present flags that a plug-in instance writes for the panels of `word_1`
/// (including `input.enabled` when the input panel exists, and the print and colour-head records
/// that film breath needs).
void write_tool_present_flags(State& state, std::uint32_t word_1);

/// Sets the enable switches of the panels of `word_1` to the defaults their panels declare:
/// on when `word_2` has the panel's bit, else the default State's value. Panels whose switch takes
/// no bit keep the default State's value.
void write_enable_defaults(State& state, std::uint32_t word_1, std::uint32_t word_2);

/// The default State with both of the above: what the chains get from an instance of a plug-in
/// with these words whose parameters are all at their defaults (before the frame's random curve
/// values).
State feature_state(std::uint32_t word_1, std::uint32_t word_2);

/// feature_state of this build's words.
State build_state();

} // namespace korvell::processor
