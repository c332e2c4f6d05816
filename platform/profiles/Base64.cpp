/*
 * Converts between bytes and standard base64 text. Encoding packs three bytes at a time into a
 * 24-bit group and emits four 6-bit alphabet characters, with "=" after a short tail. Decoding
 * looks each character up in a table built at compile time from the same alphabet, adds 6 bits per
 * valid character and flushes three bytes per four characters.
 */
#include "platform/profiles/Base64.h"

#include <array>

namespace korvell::platform {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every entry starts at -1, so padding, line breaks and any other byte outside the alphabet are
// skipped by the decoder; each alphabet character then maps to its position.
constexpr std::array<std::int8_t, 256> make_decode_table() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<std::uint8_t>(alphabet[i])] = std::int8_t(i);
    return table;
}

constexpr auto decode_table = make_decode_table();

} // namespace

std::vector<std::uint8_t> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    int count = 0;
    for (const char c : text) {
        const int value = decode_table[static_cast<std::uint8_t>(c)];
        if (value < 0) continue;
        group = group << 6 | std::uint32_t(value);
        if (++count == 4) {
            bytes.push_back(std::uint8_t(group >> 16));
            bytes.push_back(std::uint8_t(group >> 8));
            bytes.push_back(std::uint8_t(group));
            group = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, whose top 8 form one byte: values 19 and 16 give group
    // 1232, and 1232 >> 4 is 77. Three hold 18 bits, giving two bytes. A lone character has only 6
    // bits and yields nothing.
    if (count == 2) {
        bytes.push_back(std::uint8_t(group >> 4));
    } else if (count == 3) {
        bytes.push_back(std::uint8_t(group >> 10));
        bytes.push_back(std::uint8_t(group >> 2));
    }
    return bytes;
}

std::vector<std::uint8_t> base64_decode(const std::vector<std::uint8_t>& text) {
    return base64_decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    // A one-byte tail gives two characters and "==", a two-byte tail three characters and "=", so
    // four bytes encode to eight characters.
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += "==";
    } else if (rest == 2) {
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += '=';
    }
    return text;
}

} // namespace korvell::platform
