// Arithmetic modulo one transform prime p < 2^31, with Montgomery multiplication (R = 2^32).
#pragma once

#include <cstdint>

namespace engine {

struct Modulus {
    std::uint32_t p;       // the prime; 2^maxLog divides p - 1
    std::uint32_t root;    // a primitive root modulo p
    int maxLog;            // the longest transform is 2^maxLog
    std::uint32_t negInv;  // -p^-1 mod 2^32
    std::uint32_t r2;      // R^2 mod p

    static constexpr Modulus Make(std::uint32_t p, std::uint32_t root, int maxLog) {
        std::uint32_t inv = p;  // Newton's iteration for p^-1 mod 2^32: each step doubles the correct bits
        for (int i = 0; i < 5; ++i) inv *= 2 - p * inv;
        const std::uint64_t r = (std::uint64_t{1} << 32) % p;
        return {p, root, maxLog, static_cast<std::uint32_t>(0 - inv), static_cast<std::uint32_t>(r * r % p)};
    }

    // x·R^-1 mod p, in [0, p), for x < p·2^32.
    constexpr std::uint32_t Reduce(std::uint64_t x) const {
        const std::uint32_t m = static_cast<std::uint32_t>(x) * negInv;
        const std::uint32_t t = static_cast<std::uint32_t>((x + std::uint64_t{m} * p) >> 32);
        return t >= p ? t - p : t;
    }
    // a·b·R^-1 mod p: with b in Montgomery form (b = w·R), this is a·w.
    constexpr std::uint32_t Mul(std::uint32_t a, std::uint32_t b) const {
        return Reduce(std::uint64_t{a} * b);
    }
    constexpr std::uint32_t ToMontgomery(std::uint32_t a) const { return Mul(a, r2); }
    constexpr std::uint32_t Add(std::uint32_t a, std::uint32_t b) const {
        const std::uint32_t s = a + b;
        return s >= p ? s - p : s;
    }
    constexpr std::uint32_t Sub(std::uint32_t a, std::uint32_t b) const { return a >= b ? a - b : a + p - b; }
    // a^e mod p, plain (not Montgomery) representation.
    constexpr std::uint32_t Pow(std::uint32_t a, std::uint64_t e) const {
        std::uint64_t result = 1, base = a % p;
        for (; e > 0; e >>= 1, base = base * base % p)
            if (e & 1) result = result * base % p;
        return static_cast<std::uint32_t>(result);
    }
    constexpr std::uint32_t Inverse(std::uint32_t a) const { return Pow(a, p - 2); }
};

// The three primes of the transform multiplication. Their product exceeds
// 2^25 · (10^9)^2, the largest coefficient of a convolution of 2^25 limbs.
inline constexpr Modulus kPrime1 = Modulus::Make(2013265921, 31, 27);  // 15·2^27 + 1
inline constexpr Modulus kPrime2 = Modulus::Make(469762049, 3, 26);    // 7·2^26 + 1
inline constexpr Modulus kPrime3 = Modulus::Make(167772161, 3, 25);    // 5·2^25 + 1
inline constexpr int kMaxNttLog = 25;

}  // namespace engine
