/*
 * Exercises the block cipher and its byte-level wrapper. The tests cover published single-block
 * vectors, padding growth and the zero starting vector. They also cover chaining that carries over
 * between calls on one object, and the rejection of damaged ciphertext, a changed key and an empty
 * key. The wrapper's encrypt and decrypt replace the output vector and leave it empty on failure,
 * so the tests seed outputs with junk bytes first. The last test checks that the profile key is a
 * single 32-byte object.
 */
#include "platform/profiles/Blowfish.h"

#include "platform/profiles/ProfileKey.h"

#include <gtest/gtest.h>

#include <numeric>

namespace korvell::platform {
namespace {

using bytes = std::vector<std::uint8_t>;

// Reads two hex digits at a time; a trailing odd digit is dropped, so "ABC" gives the single byte
// 0xAB.
bytes from_hex(const std::string& hex) {
    bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Gives consecutive byte values from start, wrapping past 255: sequence(3, 254) is 254, 255, 0.
bytes sequence(std::size_t size, std::uint8_t start = 0) {
    bytes out(size);
    std::iota(out.begin(), out.end(), start);
    return out;
}

TEST(Blowfish, PublishedTestVectors) {
    struct vector_case { const char* key; const char* plain; const char* cipher; };
    static const vector_case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Blowfish cipher(from_hex(c.key));
        const auto plain = from_hex(c.plain), expected = from_hex(c.cipher);
        // Packs four bytes big-endian into one word, matching the order in which the vectors' hex
        // is written, to feed the cipher's left and right halves.
        auto word = [](const bytes& b, int at) {
            return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
        };
        std::uint32_t left = word(plain, 0), right = word(plain, 4);
        // encrypt_block and decrypt_block change both halves in place, so decrypting right after
        // encrypting must restore the plaintext words.
        cipher.encrypt_block(left, right);
        EXPECT_EQ(left, word(expected, 0));
        EXPECT_EQ(right, word(expected, 4));
        cipher.decrypt_block(left, right);
        EXPECT_EQ(left, word(plain, 0));
        EXPECT_EQ(right, word(plain, 4));
    }
}

TEST(Blowfish, PaddingAddsOneToEightBytes) {
    struct size_case { std::size_t plain, cipher; };
    // Padding always adds 1 to 8 bytes. Seven plain bytes get 1 byte to reach 8, eight bytes get a
    // whole block to reach 16, and 1000 bytes get 8 to reach 1008.
    static const size_case cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {9, 16}, {1000, 1008}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        bytes ciphertext;
        Blowfish(profile_key()).encrypt(sequence(c.plain), ciphertext);
        EXPECT_EQ(ciphertext.size(), c.cipher);
        // Seeded with bytes, so the check shows that decrypt replaces the output rather than
        // appending to it.
        bytes plaintext{1, 2, 3};
        Blowfish(profile_key()).decrypt(ciphertext, plaintext);
        EXPECT_EQ(plaintext, sequence(c.plain));
    }
}

TEST(Blowfish, EmptyPlaintextIsOneBlockOfEights) {
    bytes ciphertext;
    Blowfish(profile_key()).encrypt({}, ciphertext);
    ASSERT_EQ(ciphertext.size(), 8u);
    // Zero IV: the single block is the raw encryption of eight 8s.
    const Blowfish cipher(profile_key());
    // The padding for an empty input is a full block of eight bytes valued 8. XOR with a zero
    // vector leaves the block unchanged, so the expected output is its direct encryption.
    std::uint32_t left = 0x08080808, right = 0x08080808;
    cipher.encrypt_block(left, right);
    EXPECT_EQ(ciphertext, (bytes{std::uint8_t(left >> 24), std::uint8_t(left >> 16), std::uint8_t(left >> 8), std::uint8_t(left),
                                 std::uint8_t(right >> 24), std::uint8_t(right >> 16), std::uint8_t(right >> 8), std::uint8_t(right)}));
}

TEST(Blowfish, ChainRunsOnAcrossCalls) {
    const auto first = sequence(40, 1), second = sequence(24, 100);
    Blowfish writer(profile_key());
    bytes c1, c2;
    writer.encrypt(first, c1);
    // The second call chains from the last ciphertext block of the first call. The object
    // therefore keeps chaining state between calls, and the reader must decrypt in the same order.
    writer.encrypt(second, c2);

    bytes p1, p2;
    Blowfish reader(profile_key());
    reader.decrypt(c1, p1);
    reader.decrypt(c2, p2);
    EXPECT_EQ(p1, first);
    EXPECT_EQ(p2, second);

    // A fresh object starts from the zero vector: only the first block of the second payload
    // comes out wrong.
    bytes fresh;
    Blowfish(profile_key()).decrypt(c2, fresh);
    ASSERT_EQ(fresh.size(), second.size());
    // Each later block is chained to the ciphertext block before it, and c2 holds that block, so
    // only the first eight bytes depend on the carried-over state.
    EXPECT_NE(bytes(fresh.begin(), fresh.begin() + 8), bytes(second.begin(), second.begin() + 8));
    EXPECT_EQ(bytes(fresh.begin() + 8, fresh.end()), bytes(second.begin() + 8, second.end()));
}

TEST(Blowfish, DamagedCiphertextGivesNothing) {
    bytes valid;
    Blowfish(profile_key()).encrypt(sequence(20), valid);

    // Blocks whose last deciphered byte is a given padding value, made with the same key.
    auto with_last_plain_block = [](const bytes& block) {
        // Encrypts one chosen block under a zero vector, giving a one-block ciphertext that
        // decrypts to exactly that block, so the padding checks can be reached directly.
        bytes raw(block);
        const Blowfish cipher(profile_key());
        std::uint32_t l = std::uint32_t(raw[0]) << 24 | std::uint32_t(raw[1]) << 16 | std::uint32_t(raw[2]) << 8 | raw[3];
        std::uint32_t r = std::uint32_t(raw[4]) << 24 | std::uint32_t(raw[5]) << 16 | std::uint32_t(raw[6]) << 8 | raw[7];
        cipher.encrypt_block(l, r); // zero IV: ciphertext block = E(plain)
        return bytes{std::uint8_t(l >> 24), std::uint8_t(l >> 16), std::uint8_t(l >> 8), std::uint8_t(l),
                     std::uint8_t(r >> 24), std::uint8_t(r >> 16), std::uint8_t(r >> 8), std::uint8_t(r)};
    };

    struct damaged_case { const char* name; bytes ciphertext; };
    // Padding values 0, 9 and 255 fall outside 1 to 8. In the last case the final byte 3 claims
    // three bytes of 3, but the block ends 6, 2, 3.
    const damaged_case cases[] = {
        {"empty", {}},
        {"not whole blocks", bytes(valid.begin(), valid.end() - 3)},
        {"single byte", {0x42}},
        {"padding zero", with_last_plain_block({1, 2, 3, 4, 5, 6, 7, 0})},
        {"padding beyond a block", with_last_plain_block({9, 9, 9, 9, 9, 9, 9, 9})},
        {"padding 255", with_last_plain_block({0, 0, 0, 0, 0, 0, 0, 255})},
        {"padding bytes differ", with_last_plain_block({1, 2, 3, 4, 5, 6, 2, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes plaintext{7, 7};
        // Every case must empty the output rather than leave the seeded {7, 7}.
        Blowfish(profile_key()).decrypt(c.ciphertext, plaintext);
        EXPECT_TRUE(plaintext.empty());
    }
}

TEST(Blowfish, WrongKeyDoesNotGiveThePlaintext) {
    bytes ciphertext;
    Blowfish(profile_key()).encrypt(sequence(64), ciphertext);
    bytes other_key = profile_key();
    // Flipping a single bit of byte 5 is enough; the test only requires that the output differs,
    // whether it comes back empty or as wrong bytes.
    other_key[5] ^= 1;
    bytes plaintext;
    Blowfish(other_key).decrypt(ciphertext, plaintext);
    EXPECT_NE(plaintext, sequence(64));
}

TEST(Blowfish, EmptyKeyProducesNothing) {
    // A key of zero bytes makes both directions give empty output.
    Blowfish cipher(bytes{});
    bytes out{1};
    cipher.encrypt(sequence(10), out);
    EXPECT_TRUE(out.empty());
    out = {1};
    cipher.decrypt(sequence(16), out);
    EXPECT_TRUE(out.empty());
}

TEST(ProfileKey, IsThirtyTwoStableBytes) {
    EXPECT_EQ(profile_key().size(), 32u);
    // Both calls return the same address, so profile_key hands out a reference to one stored
    // vector.
    EXPECT_EQ(&profile_key(), &profile_key());
}

} // namespace
} // namespace korvell::platform
