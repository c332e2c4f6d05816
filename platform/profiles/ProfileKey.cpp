/*
 * Builds the 32-byte profile key once, in a function-local static initialised on the first call,
 * and returns a reference to that same vector on every later call.
 */
#include "platform/profiles/ProfileKey.h"

#include <array>

namespace korvell::platform {

const std::vector<std::uint8_t>& profile_key() {
    static const std::vector<std::uint8_t> key = [] {
        // The parts are laid out big-endian, in this order.
        constexpr std::array<std::uint64_t, 4> parts = {
            0x5b1e8c47d2a90f36ull,
            0xe4703a9c16bd58f2ull,
            0x0c9f6ad3847e21b5ull,
            0x73d84f02be69a51cull,
        };
        std::vector<std::uint8_t> bytes;
        bytes.reserve(32);
        for (const auto part : parts)
            for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(part >> shift));
        return bytes;
    }();
    return key;
}

} // namespace korvell::platform
