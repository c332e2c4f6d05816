/*
 * Implements Blowfish in CBC mode. The constructor mixes the key into copies of the initial
 * P-array and S-boxes. `encrypt` pads the message, XORs each block with the previous ciphertext
 * block and runs the 16-round block function, and `decrypt` reverses these steps. Both block
 * functions use the same `feistel` lookup over the four S-boxes. Each chain starts from the zero
 * vector on first use and is kept across calls.
 */
#include "platform/profiles/Blowfish.h"

#include "platform/profiles/BlowfishTables.h"

#include <algorithm>

namespace korvell::platform {

namespace {

constexpr std::array<std::uint8_t, Blowfish::block_size> initial_vector{};

// Halves are big-endian: the first of each four bytes is the most significant.
std::uint32_t load_be(const std::uint8_t* bytes) noexcept {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

void store_be(std::uint32_t value, std::uint8_t* bytes) noexcept {
    bytes[0] = std::uint8_t(value >> 24);
    bytes[1] = std::uint8_t(value >> 16);
    bytes[2] = std::uint8_t(value >> 8);
    bytes[3] = std::uint8_t(value);
}

} // namespace

Blowfish::Blowfish(const bytes& key) : key_(key), p_(impl::blowfish_initial_p), s_(impl::blowfish_initial_s) {
    if (key_.empty()) return;
    // The key bytes are cycled over the 18 P words. A three-byte key k0 k1 k2 gives k0 k1 k2 k0
    // for the first word, then k1 k2 k0 k1, and so on.
    std::size_t index = 0;
    for (auto& word : p_) {
        std::uint32_t data = 0;
        for (int k = 0; k < 4; ++k) {
            data = data << 8 | key_[index];
            index = (index + 1) % key_.size();
        }
        word ^= data;
    }
    // Starting from a zero block, each encryption uses the partly updated schedule. Its result
    // replaces the next two P words and then, with left and right carried on, each pair of S-box
    // entries. The order of these loops is therefore part of the key schedule.
    std::uint32_t left = 0, right = 0;
    for (std::size_t j = 0; j < p_.size(); j += 2) {
        encrypt_block(left, right);
        p_[j] = left;
        p_[j + 1] = right;
    }
    for (auto& box : s_) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            encrypt_block(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

std::uint32_t Blowfish::feistel(std::uint32_t x) const noexcept {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 255]) ^ s_[2][(x >> 8) & 255]) + s_[3][x & 255];
}

void Blowfish::encrypt_block(std::uint32_t& left, std::uint32_t& right) const noexcept {
    for (int i = 0; i < rounds; ++i) {
        left ^= p_[i];
        right ^= feistel(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p_[16];
    left ^= p_[17];
}

void Blowfish::decrypt_block(std::uint32_t& left, std::uint32_t& right) const noexcept {
    // The P words are applied in reverse: 17 down to 2 in the rounds, then 1 and 0 after the final
    // swap. This undoes encrypt_block.
    for (int i = rounds + 1; i > 1; --i) {
        left ^= p_[i];
        right ^= feistel(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p_[1];
    left ^= p_[0];
}

void Blowfish::encrypt(const bytes& plaintext, bytes& ciphertext) {
    ciphertext.clear();
    if (key_.empty()) return;
    // Padding is always 1 to 8 bytes. Five bytes get 3 bytes of value 3, and sixteen bytes get a
    // whole extra block of eights.
    const std::size_t padding = block_size - plaintext.size() % block_size;
    bytes padded(plaintext);
    padded.insert(padded.end(), padding, static_cast<std::uint8_t>(padding));

    if (encryption_chain_.empty()) encryption_chain_.assign(initial_vector.begin(), initial_vector.end());
    ciphertext.resize(padded.size());
    for (std::size_t offset = 0; offset < padded.size(); offset += block_size) {
        std::uint8_t block[block_size];
        for (std::size_t k = 0; k < block_size; ++k) block[k] = padded[offset + k] ^ encryption_chain_[k];
        std::uint32_t left = load_be(block), right = load_be(block + 4);
        encrypt_block(left, right);
        store_be(left, &ciphertext[offset]);
        store_be(right, &ciphertext[offset + 4]);
        // This ciphertext block is the chain value for the next block, and for the next call.
        std::copy_n(&ciphertext[offset], block_size, encryption_chain_.begin());
    }
}

void Blowfish::decrypt(const bytes& ciphertext, bytes& plaintext) {
    plaintext.clear();
    // A partial block cannot come from `encrypt`: the data is damaged, so nothing is deciphered
    // and the chain stays where it was.
    if (key_.empty() || ciphertext.empty() || ciphertext.size() % block_size != 0) return;

    if (decryption_chain_.empty()) decryption_chain_.assign(initial_vector.begin(), initial_vector.end());
    bytes output(ciphertext.size());
    for (std::size_t offset = 0; offset < ciphertext.size(); offset += block_size) {
        std::uint32_t left = load_be(&ciphertext[offset]), right = load_be(&ciphertext[offset + 4]);
        decrypt_block(left, right);
        store_be(left, &output[offset]);
        store_be(right, &output[offset + 4]);
        // Each deciphered block is XORed with the previous ciphertext block, or with the zero
        // vector for the first block of the first call.
        for (std::size_t k = 0; k < block_size; ++k) output[offset + k] ^= decryption_chain_[k];
        std::copy_n(&ciphertext[offset], block_size, decryption_chain_.begin());
    }

    // PKCS#7: 1 to 8 bytes, all equal to their count. Anything else is a wrong key or damaged
    // data, and a padding count beyond the data must never be used as a length.
    const std::size_t padding = output.back();
    if (padding == 0 || padding > block_size || padding > output.size()) return;
    if (!std::all_of(output.end() - static_cast<std::ptrdiff_t>(padding), output.end(),
                     [padding](std::uint8_t b) { return b == padding; }))
        return;
    output.resize(output.size() - padding);
    plaintext = std::move(output);
}

} // namespace korvell::platform
