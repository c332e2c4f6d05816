#pragma once

#include "core/State.h"

#include <cstdint>

namespace korvell::ofx {

/// Writes the tool-present flags (each record's leading `include`) of the panels that feature
/// word 1 creates into `state`, as the instance does once when it creates its panels: the chains
/// build a kernel only for a present tool.
void write_tool_presence(State& state, std::int32_t feature_word1);

} // namespace korvell::ofx
