/*
 * Default settings of the film-compression tool, included but switched off, with impact,
 * white-point, range and colour-density sliders; equality compares every member exactly.
 */
#pragma once

#include "core/states/Ranges.h"

namespace korvell::states {

struct FilmCompression {
    bool include{true};
    bool enabled{false};
    MappedRange impact{60.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    Cut white_point{100.0f, 50.0f, 120.0f};
    MappedRange range{30.0f, 0.0f, 100.0f, 0.0f, 0.9f};
    MappedRange color_density{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};

    bool operator==(const FilmCompression&) const = default;
};

} // namespace korvell::states
