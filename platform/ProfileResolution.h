#pragma once

#include "core/Error.h"
#include "core/State.h"
#include "platform/SpaceCatalogue.h"
#include "platform/User.h"

#include <memory>
#include <string>

namespace korvell::platform {

// Fill a State's profile references (identifier, hash, path below the container, storage and
// cache folders, whether the file is there) from the profile catalogues and the print list.
// Each changes only the State it is given; the caller owns that State for the call. None throws:
// an exception becomes code 400 with its text.

/// `film.profile` from the film database. A profile not in the database (or a database that
/// cannot be read) returns the storage's error and leaves the reference naming `id` with no file.
Error resolve_film_profile(State& state, const std::string& id, const User& user);

/// `print_options.print_media.profile` from the process-wide print list, with the chosen entry's
/// flags applied to the State (the first entry's while print is off). Always code 0 unless an
/// exception occurs; print files are not looked for on disk.
Error resolve_print_profile(State& state, const std::string& id, const User& user);

/// `input.camera.profile` from the camera database when the input space is a camera; otherwise
/// the input space is refreshed from `spaces` (when given) by its identifier.
Error resolve_input_profile(State& state, const std::string& id, const User& user,
                            const std::shared_ptr<const SpaceCatalogue>& spaces);

/// Film, print, then input, each with the identifier the State already holds; stops at the
/// first error.
Error resolve_profiles(State& state, const User& user, const std::shared_ptr<const SpaceCatalogue>& spaces);

} // namespace korvell::platform
