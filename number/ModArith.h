// Arithmetic modulo one transform prime p < 2^32, with Montgomery multiplication (R = 2^32), and the primes.
#pragma once

#include <cstdint>

namespace engine {

struct Modulus {
    std::uint32_t p;     // the prime
    std::uint32_t root;  // a primitive root modulo p
    int maxLog;          // 2^maxLog divides p - 1
    bool three;          // 3 divides p - 1: transforms of length 3·2^k exist
    std::uint32_t inv;   // p^-1 mod 2^32
    std::uint32_t r2;    // R^2 mod p

    static constexpr Modulus Make(std::uint32_t p, std::uint32_t root) {
        std::uint32_t inv = p;  // Newton's iteration for p^-1 mod 2^32: each step doubles the correct bits
        for (int i = 0; i < 5; ++i) inv *= 2 - p * inv;
        int maxLog = 0;
        while (((p - 1) >> maxLog & 1) == 0) ++maxLog;
        const std::uint64_t r = (std::uint64_t{1} << 32) % p;
        return {p, root, maxLog, (p - 1) % 3 == 0, inv, static_cast<std::uint32_t>(r * r % p)};
    }

    // x·R^-1 mod p, in [0, p), for x < p·2^32. With q = lo(x)·p^-1, x - q·p is a
    // multiple of 2^32, so its high half is hi(x) - hi(q·p), in (-p, p).
    constexpr std::uint32_t Reduce(std::uint64_t x) const {
        const std::uint32_t q = static_cast<std::uint32_t>(x) * inv;
        const auto high = static_cast<std::uint32_t>(x >> 32);
        const auto qHigh = static_cast<std::uint32_t>((std::uint64_t{q} * p) >> 32);
        return Sub(high, qHigh);
    }
    // a·b·R^-1 mod p: with b in Montgomery form (b = w·R), this is a·w.
    constexpr std::uint32_t Mul(std::uint32_t a, std::uint32_t b) const {
        return Reduce(std::uint64_t{a} * b);
    }
    constexpr std::uint32_t ToMontgomery(std::uint32_t a) const { return Mul(a % p, r2); }
    // a - b and a + b for a, b in [0, p), without overflow for p up to 2^32.
    constexpr std::uint32_t Sub(std::uint32_t a, std::uint32_t b) const { return a >= b ? a - b : a - b + p; }
    constexpr std::uint32_t Add(std::uint32_t a, std::uint32_t b) const { return Sub(a, p - b); }
    // a^e mod p, plain (not Montgomery) representation.
    constexpr std::uint32_t Pow(std::uint32_t a, std::uint64_t e) const {
        std::uint64_t result = 1, base = a % p;
        for (; e > 0; e >>= 1, base = base * base % p)
            if (e & 1) result = result * base % p;
        return static_cast<std::uint32_t>(result);
    }
    constexpr std::uint32_t Inverse(std::uint32_t a) const { return Pow(a, p - 2); }
    // A primitive n-th root of unity (n divides p - 1), plain representation.
    constexpr std::uint32_t RootOfUnity(std::uint64_t n) const { return Pow(root, (p - 1) / n); }
};

// Three primes whose product exceeds n·(10^9 - 1)^2 for every transform length
// n they serve, so that Garner's reconstruction gives each coefficient exactly.
struct PrimeSet {
    Modulus m1, m2, m3;
};

// Lengths 2^k, k <= 27: 13·2^28 + 1, 3·2^30 + 1, 15·2^27 + 1 (product above 2^94).
inline constexpr PrimeSet kPowerOfTwoPrimes{Modulus::Make(3489660929u, 3), Modulus::Make(3221225473u, 5),
                                            Modulus::Make(2013265921u, 31)};
// Lengths 3·2^k, k <= 25: 3·2^30 + 1, 15·2^27 + 1, 81·2^25 + 1 (product above 2^93).
inline constexpr PrimeSet kThreePowerPrimes{Modulus::Make(3221225473u, 5), Modulus::Make(2013265921u, 31),
                                            Modulus::Make(2717908993u, 5)};

static_assert(kPowerOfTwoPrimes.m1.maxLog >= 27 && kPowerOfTwoPrimes.m2.maxLog >= 27 &&
              kPowerOfTwoPrimes.m3.maxLog >= 27);
static_assert(kThreePowerPrimes.m1.three && kThreePowerPrimes.m2.three && kThreePowerPrimes.m3.three &&
              kThreePowerPrimes.m3.maxLog >= 25);

}  // namespace engine
