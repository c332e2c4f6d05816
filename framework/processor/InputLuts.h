#pragma once

#include "core/states/SpaceDescriptor.h"

#include <cstddef>

namespace korvell::processor {

/// The eight 65 x 65 x 65 RGBA colour LUTs of the input colour spaces, built into the module
/// (tools/lut-gen writes them; its header says what each holds). Even numbers are forward LUTs
/// (working form to the space, read with the stream kernel's rescale), odd numbers inverse LUTs
/// (the space to the working form).
enum class InputLut : std::size_t {
    aces_cct_forward = 0,
    aces_cct_inverse = 1,
    dvr_wg_rec709_forward = 2,
    dvr_wg_rec709_inverse = 3,
    dvr_wg_intermediate_forward = 4,
    dvr_wg_intermediate_inverse = 5,
    cineon_log_forward = 6,
    cineon_log_inverse = 7,
};

inline constexpr std::size_t input_lut_count = 8;

/// The descriptor of one embedded LUT: enabled, size and channels from its container, `data`
/// pointing into the module (not owned) and `length` its float count. Filled once at load and
/// read-only afterwards, so any thread may read it. A container that does not hold a whole cube
/// gives a disabled descriptor without data.
const KRVL_LutParameters& input_lut(InputLut lut);

/// A descriptor without a LUT: not enabled, size 0, channels 0, no data.
KRVL_LutParameters no_lut();

} // namespace korvell::processor
