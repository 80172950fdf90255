// Garner's mixed-radix reconstruction, c = y1 + p1·y2 + p1·p2·y3, then one carry pass in base 10^9.
#include "Crt.h"

#include <algorithm>
#include <cassert>

#include "ComputeContext.h"
#include "ModArith.h"
#include "NttKernels.h"
#include "Thresholds.h"

namespace engine {

namespace {

constexpr Modulus m1 = kPrime1, m2 = kPrime2, m3 = kPrime3;
// Montgomery forms of p1^-1 mod p2, p1 mod p3 and (p1·p2)^-1 mod p3.
constexpr std::uint32_t kInvP1ModP2 = m2.ToMontgomery(m2.Inverse(m1.p % m2.p));
constexpr std::uint32_t kP1ModP3 = m3.ToMontgomery(m1.p % m3.p);
constexpr std::uint32_t kInvP1P2ModP3 = m3.ToMontgomery(
    m3.Inverse(static_cast<std::uint32_t>(std::uint64_t{m1.p % m3.p} * (m2.p % m3.p) % m3.p)));
// p1 and p1·p2 in base 10^9.
constexpr std::uint64_t kP1P2 = std::uint64_t{m1.p} * m2.p;
constexpr std::uint64_t kP1Low = m1.p % kBase, kP1High = m1.p / kBase;
constexpr std::uint64_t kP1P2Low = kP1P2 % kBase, kP1P2High = kP1P2 / kBase;
static_assert(kP1P2High < kBase);

// R^4/n mod p: turns n·c·R^-3 into c with one Montgomery multiplication.
std::uint32_t Unscale(const Modulus& m, std::size_t n) {
    std::uint32_t k = m.Inverse(static_cast<std::uint32_t>(n % m.p));
    for (int i = 0; i < 4; ++i) k = m.ToMontgomery(k);
    return k;
}

// y1 + p1·y2 + p1·p2·y3 in base 10^9, in place of the mixed-radix digits.
inline void SplitDigits(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    const std::uint64_t y1 = a, y2 = b, y3 = c;
    std::uint64_t acc = y1 + kP1Low * y2 + kP1P2Low * y3;  // below 2^58
    a = static_cast<std::uint32_t>(acc % kBase);
    acc = acc / kBase + kP1High * y2 + kP1P2High * y3;
    b = static_cast<std::uint32_t>(acc % kBase);
    c = static_cast<std::uint32_t>(acc / kBase);
}

// Coefficients [begin, end): the residues become the mixed-radix digits y1, y2,
// y3, then the three base-10^9 digits of c = d0 + d1·B + d2·B^2, in place.
void ToDigits(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t begin, std::size_t end,
              const GarnerFactors& factors, ComputeContext& context) {
    constexpr std::size_t kPiece = kCancelCheckInterval / 4;  // a quarter: these loops are slower than a pass
    const NttKernels& kernels = context.Kernels();
    for (std::size_t at = begin; at < end; at += kPiece) {
        context.CheckCancelled();
        const std::size_t stop = std::min(end, at + kPiece);
        kernels.garner(x1 + at, x2 + at, x3 + at, stop - at, factors);
        for (std::size_t i = at; i < stop; ++i) SplitDigits(x1[i], x2[i], x3[i]);
    }
}

}  // namespace

void CrtToLimbs(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t count, std::size_t n,
                Limb* r, std::size_t len, ComputeContext& context) {
    assert(count <= len);
    const GarnerFactors factors{Unscale(m1, n), Unscale(m2, n), Unscale(m3, n),
                                kInvP1ModP2,    kP1ModP3,       kInvP1P2ModP3};
    if (count >= kParallelNtt)
        context.ParallelInvoke([&] { ToDigits(x1, x2, x3, 0, count / 2, factors, context); },
                               [&] { ToDigits(x1, x2, x3, count / 2, count, factors, context); });
    else
        ToDigits(x1, x2, x3, 0, count, factors, context);

    // Limb i gathers d0 of coefficient i, d1 of i - 1, d2 of i - 2 and the carry: below 4·B.
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        std::uint32_t t = carry;
        if (i < count) t += x1[i];
        if (i >= 1 && i - 1 < count) t += x2[i - 1];
        if (i >= 2 && i - 2 < count) t += x3[i - 2];
        carry = t / kBase;
        r[i] = t - carry * kBase;
    }
    assert(carry == 0);
}

}  // namespace engine
