#pragma once

/// Per effect with presets: the preset list's name (also its bundle folder) and its group (also
/// the file stem and the root key of the preset file).
namespace korvell::states {

inline constexpr char BloomProfileName[] = "bloom";
inline constexpr char BloomProfileGroup[] = "film";
inline constexpr char FilmBreathProfileName[] = "film_breath";
inline constexpr char FilmBreathProfileGroup[] = "film";
inline constexpr char FilmDamageProfileName[] = "damage";
inline constexpr char FilmDamageProfileGroup[] = "dirt";
inline constexpr char GateWeaveProfileName[] = "gate_weave";
inline constexpr char GateWeaveProfileGroup[] = "film";
inline constexpr char GrainProfileName[] = "grain";
inline constexpr char GrainProfileGroup[] = "film";
inline constexpr char HalationProfileName[] = "halation";
inline constexpr char HalationProfileGroup[] = "film";

} // namespace korvell::states
