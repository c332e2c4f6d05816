/*
 * Checks UTF-8 by decoding each multi-byte sequence from its lead byte and continuation bytes. A
 * sequence is refused when it is truncated, overlong, a surrogate or above U+10FFFF.
 * utf8_to_native returns valid text unchanged and anything else as the empty string.
 */
#include "os/Utf8.h"

#include <cstdint>

namespace korvell::platform {

bool is_valid_utf8(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const std::uint8_t lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        std::uint32_t code = 0;
        // The lead byte's high bits give the sequence length: 110xxxxx means two bytes, 1110xxxx
        // three and 11110xxx four. A stray continuation byte 10xxxxxx, or 0xF8 and above, reaches
        // the else branch.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - p < length) return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Indexed by length, each entry is the smallest code point that needs that many bytes. C0
        // 80 decodes to 0, which is below 0x80, so that overlong form is refused.
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

std::string utf8_to_native(std::string_view text) {
    return is_valid_utf8(text) ? std::string(text) : std::string();
}

} // namespace korvell::platform
