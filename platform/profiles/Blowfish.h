#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace korvell::platform {

/// Blowfish (64-bit blocks, 16 rounds) in CBC mode with PKCS#7 padding and a zero initial
/// vector; enciphers the LUT payloads of profile files and their cache files.
///
/// The chains persist in the object: a second `encrypt` or `decrypt` continues from the last
/// block of the previous call, which is how the payloads of one film-profile file are chained.
/// Ciphertext is untrusted input: anything that is not a whole number of blocks with valid
/// padding deciphers to nothing. An empty key makes a cipher that produces nothing.
class Blowfish {
public:
    using bytes = std::vector<std::uint8_t>;

    explicit Blowfish(const bytes& key);

    /// Replaces `ciphertext` with the padded, chained encryption of `plaintext`.
    void encrypt(const bytes& plaintext, bytes& ciphertext);
    /// Replaces `plaintext` with the chained decryption of `ciphertext`, padding removed; empty
    /// when the ciphertext is not whole blocks or its padding is not valid.
    void decrypt(const bytes& ciphertext, bytes& plaintext);

    /// Raw block functions on the (L, R) halves; exposed for the published test vectors.
    void encrypt_block(std::uint32_t& left, std::uint32_t& right) const noexcept;
    void decrypt_block(std::uint32_t& left, std::uint32_t& right) const noexcept;

    static constexpr int rounds = 16;
    static constexpr std::size_t block_size = 8;

private:
    std::uint32_t feistel(std::uint32_t x) const noexcept;

    bytes key_;
    std::array<std::uint32_t, 18> p_{};
    std::array<std::array<std::uint32_t, 256>, 4> s_{};
    bytes encryption_chain_;
    bytes decryption_chain_;
};

} // namespace korvell::platform
