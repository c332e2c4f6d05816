#pragma once

#include "core/states/Bloom.h"
#include "core/states/Expand.h"
#include "core/states/Export.h"
#include "core/states/FilmBreath.h"
#include "core/states/FilmCompression.h"
#include "core/states/FilmDamage.h"
#include "core/states/FilmProfile.h"
#include "core/states/GateWeave.h"
#include "core/states/Grain.h"
#include "core/states/Halation.h"
#include "core/states/Input.h"
#include "core/states/Output.h"
#include "core/states/Overscan.h"
#include "core/states/Print.h"
#include "core/states/Tools.h"
#include "core/states/Vignette.h"

#include <cstdint>

namespace korvell {

/// Every setting of every effect panel of one plug-in instance; a value type passed and stored
/// by value. Only `film_damage` and `overscan` carry locks of their own, so a copy is safe against
/// a concurrent change of those two; the rest of the source must not change during a copy.
struct State {
    bool enabled{true};
    states::Input input;
    states::FilmProfile film;
    states::FilmCompression film_compression;
    states::Expand expand;
    states::Print print_options;
    states::Grain grain_options;
    states::Halation halation_options;
    states::Bloom bloom_options;
    states::Vignette vignette_options;
    states::FilmDamage film_damage;
    states::FilmBreath film_breath;
    states::Overscan overscan;
    states::GateWeave gate_weave;
    states::Blur blur;
    states::ColorChecker color_checker;
    states::Output output;
    states::Export export_options;
    /// Not serialised: the smaller dimension of the render window, set by the render action.
    std::int32_t frame_size{0};
    /// Not serialised: the frame size at which sizes in pixels are given.
    std::int32_t basic_frame_size{1080};

    State() = default;
    State(const State&) = default;
    State& operator=(const State&) = default;
    /// Moves the identifier and caption strings of the input's two colour spaces and copies
    /// everything else (the locked records cannot move); the source keeps all other values.
    State(State&& other);
    State& operator=(State&& other);
    ~State() = default;
};

/// The process-wide default State, built on first use (thread-safe) and never written.
const State& default_state();

/// The default body of the effect-context operations: hands the State back unchanged.
State keep_state(State state);

} // namespace korvell
