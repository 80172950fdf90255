// Arithmetic modulo one transform prime, with Montgomery multiplication: below 2^31 (R = 2^32) and, for the
// wide transforms, below 2^52 (R = 2^52); and the primes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Limbs.h"

namespace engine {

struct Modulus {
    using Word = std::uint32_t;
    static constexpr std::size_t kLimbsPerValue = 1;  // a transform value holds one limb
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

// A prime p < 2^52 with R = 2^52: the wide transforms, whose values are coefficients of two limbs.
// Products of two values fit 104 bits; the vector build takes them as the 52-bit multiply-add
// instructions give them (low and high 52 bits), and this one does the same in 128-bit arithmetic.
struct WideModulus {
    using Word = std::uint64_t;
    static constexpr std::size_t kLimbsPerValue = 2;  // a transform value holds two limbs, below 10^18
    static constexpr int kBits = 52;
    static constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;

    std::uint64_t p;     // the prime, below 2^52
    std::uint64_t root;  // a primitive root modulo p
    int maxLog;          // 2^maxLog divides p - 1
    bool three;          // 3 divides p - 1
    std::uint64_t inv;   // p^-1 mod 2^52
    std::uint64_t r2;    // R^2 mod p

    static constexpr WideModulus Make(std::uint64_t p, std::uint64_t root) {
        std::uint64_t inv = p;  // Newton's iteration for p^-1 mod 2^64, of which the low 52 bits serve
        for (int i = 0; i < 6; ++i) inv *= 2 - p * inv;
        int maxLog = 0;
        while (((p - 1) >> maxLog & 1) == 0) ++maxLog;
        const UInt128 r = (UInt128{1} << kBits) % p;
        return {p, root, maxLog, (p - 1) % 3 == 0, inv & kMask, static_cast<std::uint64_t>(r * r % p)};
    }

    // x·R^-1 mod p, in [0, p), for x < p·2^52. With q = lo(x)·p^-1 mod 2^52, x - q·p is a multiple
    // of 2^52, so its high part is hi(x) - hi(q·p), in (-p, p) (lo and hi: the low 52 bits and the rest).
    constexpr std::uint64_t Reduce(UInt128 x) const {
        const std::uint64_t q = (static_cast<std::uint64_t>(x) & kMask) * inv & kMask;
        const auto high = static_cast<std::uint64_t>(x >> kBits);
        const auto qHigh = static_cast<std::uint64_t>((UInt128{q} * p) >> kBits);
        return Sub(high, qHigh);
    }
    constexpr std::uint64_t Mul(std::uint64_t a, std::uint64_t b) const { return Reduce(UInt128{a} * b); }
    constexpr std::uint64_t ToMontgomery(std::uint64_t a) const { return Mul(a % p, r2); }
    constexpr std::uint64_t Sub(std::uint64_t a, std::uint64_t b) const { return a >= b ? a - b : a - b + p; }
    constexpr std::uint64_t Add(std::uint64_t a, std::uint64_t b) const { return Sub(a, p - b); }
    constexpr std::uint64_t Pow(std::uint64_t a, std::uint64_t e) const {
        UInt128 result = 1, base = a % p;
        for (; e > 0; e >>= 1, base = base * base % p)
            if (e & 1) result = result * base % p;
        return static_cast<std::uint64_t>(result);
    }
    constexpr std::uint64_t Inverse(std::uint64_t a) const { return Pow(a, p - 2); }
    constexpr std::uint64_t RootOfUnity(std::uint64_t n) const { return Pow(root, (p - 1) / n); }
};

// Three primes whose product exceeds every coefficient of the convolutions they serve,
// so that Garner's reconstruction gives each coefficient exactly.
template <class M>
struct PrimeSetOf {
    M m1, m2, m3;
};
using PrimeSet = PrimeSetOf<Modulus>;
using WidePrimeSet = PrimeSetOf<WideModulus>;

// The narrow primes are below 2^31, so that a sum or a difference of two values, plus p, stays below
// 2^32 (the vector loops' sums and differences take that). Lengths 2^k, k <= 26: 7·2^26 + 1,
// 27·2^26 + 1, 15·2^27 + 1 (product above 2^90).
inline constexpr PrimeSet kPowerOfTwoPrimes{Modulus::Make(469762049u, 3), Modulus::Make(1811939329u, 13),
                                            Modulus::Make(2013265921u, 31)};
// Lengths 3·2^k, k <= 25: 27·2^26 + 1, 15·2^27 + 1, 63·2^25 + 1 (product above 2^92).
inline constexpr PrimeSet kThreePowerPrimes{Modulus::Make(1811939329u, 13), Modulus::Make(2013265921u, 31),
                                            Modulus::Make(2113929217u, 5)};

static_assert(kPowerOfTwoPrimes.m1.maxLog >= 26 && kPowerOfTwoPrimes.m2.maxLog >= 26 &&
              kPowerOfTwoPrimes.m3.maxLog >= 26);
constexpr bool BelowTwoTo31(const PrimeSet& s) {
    return s.m1.p < 1u << 31 && s.m2.p < 1u << 31 && s.m3.p < 1u << 31;
}
static_assert(BelowTwoTo31(kPowerOfTwoPrimes) && BelowTwoTo31(kThreePowerPrimes));
// The wide transforms, lengths 2^k and 3·2^k up to 3·2^33: 174761·3·2^33 + 1, 174738·3·2^33 + 1,
// 174727·3·2^33 + 1. Their product is above 2^155.99 and a coefficient of a product of L values
// below 10^18 is below L·10^36 < L·2^119.6, so Garner's reconstruction is exact for L <= 2^36.
inline constexpr WidePrimeSet kWidePrimes{WideModulus::Make(4503556677697537u, 7),
                                          WideModulus::Make(4502963972210689u, 13),
                                          WideModulus::Make(4502680504369153u, 10)};
// The most values of two limbs the wide transforms take in one product.
inline constexpr std::size_t kWideMaxCoefficients = std::size_t{1} << 36;

static_assert(kWidePrimes.m1.maxLog >= 33 && kWidePrimes.m2.maxLog >= 33 && kWidePrimes.m3.maxLog >= 33 &&
              kWidePrimes.m1.three && kWidePrimes.m2.three && kWidePrimes.m3.three);
static_assert(kThreePowerPrimes.m1.three && kThreePowerPrimes.m2.three && kThreePowerPrimes.m3.three &&
              kThreePowerPrimes.m3.maxLog >= 25);

// The vector Garner loops take y1 mod p2 and y1 mod p3 (y1 < p1) as one conditional subtraction, and
// use y2 (< p2) in a Montgomery product modulo p3 unreduced, which takes any a·b < p3·R: so within each
// set p1 < 2·p2 and p1 < 2·p3, and p2 < R.
template <class M>
constexpr bool GarnerTakesOneSubtraction(const PrimeSetOf<M>& s) {
    return s.m1.p < 2 * std::uint64_t{s.m2.p} && s.m1.p < 2 * std::uint64_t{s.m3.p};
}
static_assert(GarnerTakesOneSubtraction(kPowerOfTwoPrimes) && GarnerTakesOneSubtraction(kThreePowerPrimes) &&
              GarnerTakesOneSubtraction(kWidePrimes));

}  // namespace engine
