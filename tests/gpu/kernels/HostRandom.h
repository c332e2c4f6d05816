#pragma once

// Plain C++ versions of the kernel source's hash and random numbers (gpu/kernels/hash_utils.h,
// gpu/kernels/type_cast.h), bit for bit.

#include <cstdint>
#include <cstring>

namespace korvell::test {

inline std::uint32_t host_hash(std::uint32_t x) {
    x += x << 10;
    x ^= x >> 6;
    x += x << 3;
    x ^= x >> 11;
    x += x << 15;
    return x;
}

inline float host_float_construct(std::uint32_t m) {
    const std::uint32_t bits = (m & 0x007FFFFFu) | 0x3F800000u;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value - 1.0f;
}

inline std::uint32_t bits_of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

/// `random` of a float4.
inline float host_random(float x, float y, float z, float w) {
    return host_float_construct(
        host_hash(bits_of(x) ^ host_hash(bits_of(y)) ^ host_hash(bits_of(z)) ^ host_hash(bits_of(w))));
}

} // namespace korvell::test
