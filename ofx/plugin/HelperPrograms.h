#pragma once

#include "core/State.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korvell::platform {
class User;
}

// The launches of the two helper programs of the product family that sit in the bundle's
// "Contents/apps": the LUT generator (export button) and the profile fetcher (download buttons).
// Each waits for its program to end and reports every failure through `report`; nothing is
// returned or thrown.
namespace korvell::ofx {

/// Takes the text of one failure, to send to the host as an error message.
using HelperReport = std::function<void(const std::string&)>;

/// The LUT generator's program and the profile fetcher's, below a bundle folder.
std::string lut_generator_program(const std::string& bundle);
std::string profile_fetcher_program(const std::string& bundle);

/// The folder of the LUT generator's preset files: the temporary folder as it was when the
/// module was loaded.
const std::string& preset_folder();

/// Writes `state` as a preset file in `folder`, named after the container and the time, starts
/// the LUT generator on it and removes the file once the generator has ended (or failed to
/// start). A missing program or user container is reported and nothing is written; a preset that
/// cannot be written whole (no folder, no file, a failed export or write) is reported and
/// nothing is started. A generator that exits non-zero is logged in the debug log.
void launch_lut_generator(const std::string& bundle, const std::string& library_path, const std::string& folder,
                          const platform::User* user, const State& state, const HelperReport& report);

/// Starts the profile fetcher and empties the camera and film profile caches once it has ended,
/// so that the next render reads the fetched files. Without a user container nothing happens.
/// A fetcher that exits non-zero is logged in the debug log.
/// `title` is the instance's display name; bit 0x40 of feature word 1 (print media) keeps the
/// fetcher's print media.
void launch_profile_fetcher(const std::string& bundle, const platform::User* user, const std::string& title,
                            std::int32_t feature_word1, const HelperReport& report);

} // namespace korvell::ofx
