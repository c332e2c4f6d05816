#pragma once

#include "core/states/ClutFile.h"
#include "core/states/Ranges.h"

namespace korvell::states {

/// A film stock; the same record serves as the print stock of `Print`.
struct FilmProfile {
    bool include{true};
    bool enabled{true};
    bool compensate_paper{false};
    float iso_index{0.0f};
    /// Carried and copied only: never serialised and set by no panel.
    MappedRange aux_range{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    bool compression_enabled{true};
    MappedRange compression_impact{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    CLutFile profile;

    bool operator==(const FilmProfile&) const = default;
};

/// The print stock's defaults differ from a film stock's in `compression_enabled` only.
inline FilmProfile default_print_media() {
    FilmProfile media;
    media.compression_enabled = false;
    return media;
}

} // namespace korvell::states
