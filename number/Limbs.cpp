// Linear kernels on base-10^9 limbs: carries, borrows, small factors and divisors, shifts.
#include "Limbs.h"

#include <algorithm>
#include <cassert>

namespace engine {

// Runs base-10^9 arithmetic over arrays of limbs, lowest limb first, in linear time. The pointer
// kernels take a fixed count of limbs and return what leaves the top, which the caller must pass
// on. Add shows the pattern: AddN covers the shorter operand, AddCarry takes its carry through the
// rest, and the last carry fills an extra top limb. The vector functions keep results free of zero
// top limbs, which lets Compare decide by size first.
void Trim(Limbs& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

Limb AddN(Limb* r, const Limb* a, const Limb* b, std::size_t n) {
    Limb carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Limb s = a[i] + b[i] + carry;  // < 2·kBase < 2^32
        carry = s >= kBase;
        r[i] = carry ? s - kBase : s;
    }
    return carry;
}

Limb SubN(Limb* r, const Limb* a, const Limb* b, std::size_t n) {
    Limb borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Limb subtrahend = b[i] + borrow;
        borrow = a[i] < subtrahend;
        // Where the unsigned subtraction wraps below zero, adding kBase wraps it back: 0 - borrow
        // is all ones for a borrow of 1, so the mask yields kBase, and otherwise 0. For a[i] = 3
        // and a subtrahend of 5 the limb is 999999998.
        r[i] = a[i] - subtrahend + (kBase & (0 - borrow));  // no branch: a random borrow is mispredicted half the time
    }
    return borrow;
}

Limb AddCarry(Limb* a, std::size_t n, Limb carry) {
    // Stops at the first limb that absorbs the carry. A carry below kBase keeps the sum under
    // 2·kBase, so from the second limb on the carry is at most 1.
    for (std::size_t i = 0; i < n && carry; ++i) {
        const Limb s = a[i] + carry;
        carry = s >= kBase;
        a[i] = carry ? s - kBase : s;
    }
    return carry;
}

Limb SubBorrow(Limb* a, std::size_t n, Limb borrow) {
    for (std::size_t i = 0; i < n && borrow; ++i) {
        const bool under = a[i] < borrow;
        a[i] = under ? a[i] + kBase - borrow : a[i] - borrow;
        borrow = under;
    }
    return borrow;
}

Limb MulSmall(Limb* r, const Limb* a, std::size_t n, Limb m) {
    assert(m < kBase);
    // a[i]·m = high·B + low limb by limb, each on its own; limb i of the result is low_i + high_(i-1)
    // plus a carry of 0 or 1 (the sum is below 2B), so the chain from limb to limb is a comparison, not a
    // division.
    Limb high = 0, carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t t = std::uint64_t{a[i]} * m;
        const auto nextHigh = static_cast<Limb>(t / kBase);
        const Limb sum = static_cast<Limb>(t - std::uint64_t{nextHigh} * kBase) + high + carry;
        carry = sum >= kBase;
        r[i] = sum - (carry ? kBase : 0);
        high = nextHigh;
    }
    // The whole product is below m·B^n, so for m > 0 this top limb is below m.
    return high + carry;
}

Limb DivSmall(Limb* q, const Limb* a, std::size_t n, Limb d, Limb initial) {
    assert(d > 0 && d < kBase && initial < d);
    std::uint64_t r = initial;
    for (std::size_t i = n; i-- > 0;) {
        // As r < d, t is below d·kBase: it fits 64 bits and its quotient is a proper limb. Halving
        // {0, 1} gives 0 with remainder 1 at the top, then 10^9 / 2 = 500000000.
        const std::uint64_t t = r * kBase + a[i];
        q[i] = static_cast<Limb>(t / d);
        r = t % d;
    }
    return static_cast<Limb>(r);
}

int CompareN(const Limb* a, const Limb* b, std::size_t n) {
    for (std::size_t i = n; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

int Compare(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return CompareN(a.data(), b.data(), a.size());
}

Limbs Add(const Limbs& a, const Limbs& b) {
    const Limbs& longer = a.size() >= b.size() ? a : b;
    const Limbs& shorter = a.size() >= b.size() ? b : a;
    Limbs r(longer.size() + 1);
    std::copy(longer.begin(), longer.end(), r.begin());
    Limb carry = AddN(r.data(), r.data(), shorter.data(), shorter.size());
    carry = AddCarry(r.data() + shorter.size(), longer.size() - shorter.size(), carry);
    r.back() = carry;
    Trim(r);
    return r;
}

Limbs Sub(const Limbs& a, const Limbs& b) {
    assert(Compare(a, b) >= 0);
    Limbs r = a;
    const Limb borrow = SubN(r.data(), r.data(), b.data(), b.size());
    // With a >= b the borrow is absorbed before the top, so the returned value can be ignored.
    SubBorrow(r.data() + b.size(), r.size() - b.size(), borrow);
    Trim(r);
    return r;
}

Limbs MulSmall(const Limbs& a, Limb m) {
    Limbs r(a.size() + 1);
    r.back() = MulSmall(r.data(), a.data(), a.size(), m);
    Trim(r);
    return r;
}

Limbs FromSmall(std::uint64_t value) {
    Limbs r;
    for (; value > 0; value /= kBase) r.push_back(static_cast<Limb>(value % kBase));
    return r;
}

Limbs ShiftUp(const Limbs& a, std::size_t count) {
    // Shifting an empty vector would leave nothing but zero limbs, which is not the normal form of
    // zero.
    if (a.empty()) return {};
    Limbs r(count + a.size());
    std::copy(a.begin(), a.end(), r.begin() + static_cast<std::ptrdiff_t>(count));
    return r;
}

Limbs ShiftDown(const Limbs& a, std::size_t count) {
    if (count >= a.size()) return {};
    return Limbs(a.begin() + static_cast<std::ptrdiff_t>(count), a.end());
}

}  // namespace engine
