// Natural numbers as little-endian vectors of base-10^9 limbs, and the linear kernels on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

using Limb = std::uint32_t;
__extension__ typedef unsigned __int128 UInt128;  // GCC and Clang both have it
inline constexpr Limb kBase = 1'000'000'000;
inline constexpr int kLimbDigits = 9;

// Normal form: no zero limb at the top; zero is the empty vector.
using Limbs = std::vector<Limb>;

// Gives a vector's memory back at once (`v = {}` keeps it: that assigns an empty list).
template <class T>
void Free(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// Whether a[0..na) and b[0..nb) share a byte: for the entry points' asserts of their overlap rules.
template <class T, class U>
bool Overlaps(const T* a, std::size_t na, const U* b, std::size_t nb) {
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return na != 0 && nb != 0 && x < y + nb * sizeof(U) && y < x + na * sizeof(T);
}

// Drops high zero limbs.
void Trim(Limbs& a);

// r = a + b over n limbs; returns the carry (0 or 1). r may be a or b.
Limb AddN(Limb* r, const Limb* a, const Limb* b, std::size_t n);
// r = a - b over n limbs; returns the borrow (0 or 1). r may be a or b.
Limb SubN(Limb* r, const Limb* a, const Limb* b, std::size_t n);
// Adds carry (< kBase) into a[0..n); returns what carries out of the top.
Limb AddCarry(Limb* a, std::size_t n, Limb carry);
// Subtracts borrow (< kBase) from a[0..n); returns what borrows out of the top.
Limb SubBorrow(Limb* a, std::size_t n, Limb borrow);
// r = a · m over n limbs, m < kBase; returns the top limb. r may be a.
Limb MulSmall(Limb* r, const Limb* a, std::size_t n, Limb m);
// q = (remainder·B^n + a) / d over n limbs, 0 < d < kBase, remainder < d; returns the
// new remainder. q may be a. A long division goes piece by piece, top piece first.
Limb DivSmall(Limb* q, const Limb* a, std::size_t n, Limb d, Limb remainder = 0);
// q[0..n) = (remainder·B^n + a) / D for a D that divides kBase (2, 5, a power of ten), remainder < D;
// returns the new remainder. q may be a. Limb i of the quotient is a[i] / D plus what a[i+1] leaves
// over, times kBase / D: no chain of remainders from limb to limb, so the loop runs as fast as a copy.
template <Limb D>
Limb DivideByFactorOfBase(Limb* q, const Limb* a, std::size_t n, Limb remainder) {
    static_assert(D > 0 && kBase % D == 0);
    if (n == 0) return remainder;
    const Limb low = a[0] % D;
    for (std::size_t i = 0; i + 1 < n; ++i) q[i] = a[i] / D + a[i + 1] % D * (kBase / D);
    q[n - 1] = a[n - 1] / D + remainder * (kBase / D);
    return low;
}
// Sign of a - b, both n limbs long.
int CompareN(const Limb* a, const Limb* b, std::size_t n);

// Trimmed operands and results.
int Compare(const Limbs& a, const Limbs& b);
Limbs Add(const Limbs& a, const Limbs& b);
Limbs Sub(const Limbs& a, const Limbs& b);  // requires a >= b
Limbs MulSmall(const Limbs& a, Limb m);
Limbs FromSmall(std::uint64_t value);
// a · kBase^count.
Limbs ShiftUp(const Limbs& a, std::size_t count);
// ⌊a / kBase^count⌋.
Limbs ShiftDown(const Limbs& a, std::size_t count);

}  // namespace engine
