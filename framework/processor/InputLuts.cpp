/*
 * Reads the LUTs linked into the module as a run of fixed-size containers laid back to back, each
 * a 16-byte header followed by room for one 65 x 65 x 65 RGBA float cube. Each container becomes a
 * descriptor whose data points straight at its floats. The descriptors are built once into a
 * static array while the module loads, and input_lut hands out references to them. A container
 * that is cut short, or whose header asks for more floats than it has room for, becomes no_lut.
 */
#include "framework/processor/InputLuts.h"

#include "core/DebugLog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

extern "C" {
extern const unsigned char korvell_input_luts[];
extern const unsigned char korvell_input_luts_end[];
}

namespace korvell::processor {

namespace {

constexpr std::size_t header_bytes = 16;
constexpr std::size_t container_bytes = header_bytes + std::size_t{65} * 65 * 65 * 4 * sizeof(float);

std::uint32_t word_at(const unsigned char* at) {
    // The containers are little-endian, as is every target of this build.
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

KRVL_LutParameters descriptor_of(std::size_t index) {
    const auto available = static_cast<std::size_t>(korvell_input_luts_end - korvell_input_luts);
    // LUT i starts at i container strides, so a short final container affects only itself and
    // those after it.
    const std::size_t offset = index * container_bytes;
    if (offset + header_bytes > available) {
        debug_log_error(true, "input_lut: the embedded LUT %zu is missing", index);
        return no_lut();
    }
    const unsigned char* container = korvell_input_luts + offset;
    const std::uint32_t size = word_at(container);
    const std::uint32_t channels = word_at(container + 8);
    // The floats actually present for this LUT, capped at one container so a LUT never counts the
    // next one's bytes.
    const std::size_t length = std::min(available - offset - header_bytes, container_bytes - header_bytes) / sizeof(float);
    // Widened to 128 bits so that size cubed times channels cannot overflow for any header value;
    // for example, size 65 with 4 channels needs 1,098,500 floats, exactly one full container.
    const auto needed = static_cast<unsigned __int128>(size) * size * size * channels;
    if (size == 0 || channels == 0 || needed > length) {
        debug_log_error(true, "input_lut: the embedded LUT %zu (size %u, %u channels) does not fit its container", index,
                        size, channels);
        return no_lut();
    }
    KRVL_LutParameters lut;
    lut.enabled = 1;
    lut.size = size;
    lut.channels = channels;
    // The module owns the bytes: an empty owner makes the pointer non-owning.
    lut.data = std::shared_ptr<const float[]>(std::shared_ptr<const float[]>(),
                                              reinterpret_cast<const float*>(container + header_bytes));
    lut.length = length;
    return lut;
}

const std::array<KRVL_LutParameters, input_lut_count>& descriptors() {
    // A function-local static, so the language builds the array once even under concurrent first
    // calls; it never changes afterwards.
    static const std::array<KRVL_LutParameters, input_lut_count> all = [] {
        std::array<KRVL_LutParameters, input_lut_count> luts;
        for (std::size_t i = 0; i < luts.size(); ++i) luts[i] = descriptor_of(i);
        return luts;
    }();
    return all;
}

// Filled while the module loads.
[[maybe_unused]] const bool descriptors_filled = (descriptors(), true);

} // namespace

KRVL_LutParameters no_lut() {
    KRVL_LutParameters lut;
    lut.enabled = 0;
    lut.size = 0;
    lut.channels = 0;
    lut.data = nullptr;
    lut.length = 0;
    return lut;
}

const KRVL_LutParameters& input_lut(InputLut lut) {
    const auto index = static_cast<std::size_t>(lut);
    static const KRVL_LutParameters none = no_lut();
    // An enum value cast from outside the eight gives the shared empty descriptor instead of
    // reading past the array.
    return index < input_lut_count ? descriptors()[index] : none;
}

} // namespace korvell::processor
