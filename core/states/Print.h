/*
 * Plain settings records for print-film emulation: Print holds the print stock, density and tone
 * sliders and nests one ColorHead and one SplitToning. Every record compares member by member, so
 * two settings differ even when only a slider's range or output range differs.
 */
#pragma once

#include "core/states/FilmProfile.h"
#include "core/states/Ranges.h"

#include <cstdint>

namespace korvell::states {

struct ColorHead {
    struct Blending {
        std::int32_t mode{0};
        MappedRange opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};

        bool operator==(const Blending&) const = default;
    };

    bool include{true};
    bool enabled{false};
    // Slider units -50..50 map onto -1..1 through interpolate_range: a value of 25 gives -1 + 2 *
    // 75 / 100 = 0.5.
    MappedRange yellow{0.0f, -50.0f, 50.0f, -1.0f, 1.0f};
    MappedRange magenta{0.0f, -50.0f, 50.0f, -1.0f, 1.0f};
    MappedRange cyan{0.0f, -50.0f, 50.0f, -1.0f, 1.0f};
    MappedRange preserve_exposure{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    Blending blending;
    bool preserve_density{false};
    bool colors_gang{false};

    bool operator==(const ColorHead&) const = default;
};

struct SplitToning {
    bool enabled{false};
    MappedRange shadows{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};
    // Narrower output than shadows and highlights: 50 gives -0.65 + 1.3 * 150 / 200 = 0.325.
    MappedRange midtones{0.0f, -100.0f, 100.0f, -0.65f, 0.65f};
    MappedRange highlights{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};

    bool operator==(const SplitToning&) const = default;
};

/// Print film emulation.
struct Print {
    bool include{true};
    bool enabled{true};
    bool cineon_print_space{false};
    FilmProfile print_media{default_print_media()};
    float print_density{4.0f};
    float exposure{0.0f};
    MappedRange tonal_contrast{0.0f, -50.0f, 50.0f, -0.5f, 0.5f};
    MappedRange color_density{0.0f, -100.0f, 100.0f, -1.0f, 1.0f};
    MappedRange saturation{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    bool print_film_emulation{false};
    std::int32_t print_model{200};
    ColorHead color_head;
    SplitToning toning;

    bool operator==(const Print&) const = default;
};

} // namespace korvell::states
