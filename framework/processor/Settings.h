#pragma once

// Process-wide settings of the processing library: stored once by the plug-in's load action and
// read by the stream-input catalogue and the false-colour kernel whenever one is built (a reader
// keeps the value current when it was built). Values built at module load and never changed
// afterwards: the profile-file key, its copy and the default film-profile id.

#include <cstdint>
#include <string>
#include <vector>

namespace korvell::processor {

/// Input mode of the stream-input catalogue: 3 ACEScct only, 2 ACES linear only, 1 the full list
/// with the gamma transform as common function, 0 and 4 the full list with the identity.
/// 0 before any store.
void set_stream_input_mode(int mode);
int get_stream_input_mode();

/// Whether the catalogue offers the camera input ("camera"). True before any store.
void set_camera_input_enabled(bool enabled);
bool get_camera_input_enabled();

/// Whether the catalogue offers the ACEScct, DaVinci Wide Gamut and Cineon inputs. False before
/// any store.
void set_extended_inputs_enabled(bool enabled);
bool get_extended_inputs_enabled();

/// Overlay option of the false-colour kernel: 999 the first, 1000 the second option, anything
/// else neither. 0 before any store.
void set_false_colors_overlay_type(int type);
int get_false_colors_overlay_type();

/// The false-colour palette as red, green, blue of each colour in palette order (48 floats).
std::vector<float> flatten_false_colors_palette();

/// The 32-byte key of the profile-file cipher (the profile layer's key, never a second one).
const std::vector<std::uint8_t>& profile_file_key();
/// The film profile the film-profile panel looks up when it has no default of its own.
const std::string& default_film_profile_id();
/// A copy of `profile_file_key`, made right after it; the profile kernels hand it to the profile
/// caches on every lookup.
const std::vector<std::uint8_t>& profile_file_key_copy();

} // namespace korvell::processor
