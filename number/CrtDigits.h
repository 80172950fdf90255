// A coefficient's base-10^9 digits from its mixed-radix digits, c = y1 + p1·y2 + p1·p2·y3: the one
// column rule the portable digits loop (NttPlain.cpp) takes and the bounds on its sums (Crt.cpp) check.
#pragma once

#include <cstdint>

#include "Limbs.h"
#include "ModArith.h"
#include "NttKernels.h"

namespace engine {

// p1 and p1·p2 of a set in base 10^9, low digit first (p1·p2 < 2^104 < 10^36: four digits).
template <class M>
constexpr RadixDigits RadixDigitsOf(const PrimeSetOf<M>& s) {
    RadixDigits r{};
    UInt128 p1 = s.m1.p, p12 = UInt128{s.m1.p} * s.m2.p;
    for (std::uint64_t& digit : r.p1) {
        digit = static_cast<std::uint64_t>(p1 % kBase);
        p1 /= kBase;
    }
    for (std::uint64_t& digit : r.p12) {
        digit = static_cast<std::uint64_t>(p12 % kBase);
        p12 /= kBase;
    }
    return r;
}

// Column k of y + p1·u + p1·p2·v in base 10^9 with the carry from column k - 1, each of y, u and v by its
// two digits (or whole, its high digit 0); in 64 bits, or in 128 for the bounds.
template <class T>
constexpr T Column(int k, const T (&y)[2], const T (&u)[2], const T (&v)[2], const RadixDigits& r, T carry) {
    T column = carry + (k < 2 ? y[k] : 0);
    for (int i = 0; i < 2; ++i)
        if (k - i >= 0 && k - i < 2) column += r.p1[i] * u[k - i];
    for (int i = 0; i < 4; ++i)
        if (k - i >= 0 && k - i < 2) column += r.p12[i] * v[k - i];
    return column;
}

}  // namespace engine
