#pragma once

#include <cstdint>

namespace korvell::states {

/// The LUT-export panel: the LUT size and one switch per effect.
struct Export {
    struct Options {
        /// 0 "Small (17x17x17)", 1 "Normal (33x33x33)".
        std::int32_t resolution{1};

        bool operator==(const Options&) const = default;
    };
    struct Enabled {
        bool grain{false};
        bool bloom{false};
        bool halation{false};
        bool vignette{false};
        bool film_damage{false};
        bool auto_expand{false};
        bool film_breath{false};
        bool gate_weave{false};
        bool overscan{false};
        bool camera_profile{true};
        bool film_compression{true};
        bool developer{true};

        bool operator==(const Enabled&) const = default;
    };

    Options options;
    Enabled enabled;

    bool operator==(const Export&) const = default;
};

} // namespace korvell::states
