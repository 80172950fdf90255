// Garner's mixed-radix reconstruction, c = y1 + p1·y2 + p1·p2·y3, then one carry pass in base 10^9.
#include "Crt.h"

#include <algorithm>
#include <cassert>

#include "ComputeContext.h"
#include "Convolution.h"
#include "ModArith.h"
#include "NttKernels.h"
#include "Thresholds.h"

namespace engine {

namespace {

// R^4/n mod p: turns n·c·R^-3 into c with one Montgomery multiplication.
std::uint32_t Unscale(const Modulus& m, std::size_t n) {
    std::uint32_t k = m.Inverse(static_cast<std::uint32_t>(n % m.p));
    for (int i = 0; i < 4; ++i) k = m.ToMontgomery(k);
    return k;
}

// p1 and p1·p2 in base 10^9, for the digits of c = y1 + p1·y2 + p1·p2·y3.
struct Radices {
    explicit Radices(const PrimeSet& s) {
        const std::uint64_t p1 = s.m1.p, p12 = p1 * s.m2.p;
        p1Low = p1 % kBase;
        p1High = p1 / kBase;
        p12Low = p12 % kBase;
        p12Mid = p12 / kBase % kBase;
        p12High = p12 / kBase / kBase;
    }
    std::uint64_t p1Low, p1High, p12Low, p12Mid, p12High;
};

// y1 + p1·y2 + p1·p2·y3 in base 10^9, in place of the mixed-radix digits; the
// value is a coefficient, below 10^27, so three digits hold it.
inline void SplitDigits(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, const Radices& r) {
    const std::uint64_t y1 = a, y2 = b, y3 = c;
    std::uint64_t acc = y1 + r.p1Low * y2 + r.p12Low * y3;  // below 2^63
    a = static_cast<std::uint32_t>(acc % kBase);
    acc = acc / kBase + r.p1High * y2 + r.p12Mid * y3;
    b = static_cast<std::uint32_t>(acc % kBase);
    acc = acc / kBase + r.p12High * y3;
    assert(acc < kBase);
    c = static_cast<std::uint32_t>(acc);
}

// Coefficients [begin, end): the residues become the mixed-radix digits y1, y2,
// y3, then the three base-10^9 digits of c = d0 + d1·B + d2·B^2, in place.
void ToDigits(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t begin, std::size_t end,
              const GarnerFactors& factors, ComputeContext& context) {
    constexpr std::size_t kPiece = kCancelCheckInterval / 4;  // a quarter: these loops are slower than a pass
    const NttKernels& kernels = context.Kernels();
    const Radices radices(*factors.primes);
    for (std::size_t at = begin; at < end; at += kPiece) {
        context.CheckCancelled();
        const std::size_t stop = std::min(end, at + kPiece);
        kernels.garner(x1 + at, x2 + at, x3 + at, stop - at, factors);
        for (std::size_t i = at; i < stop; ++i) SplitDigits(x1[i], x2[i], x3[i], radices);
        context.AddWork(kCrtWork * static_cast<double>(stop - at));
    }
}

}  // namespace

void CrtToLimbs(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t count, std::size_t n,
                const PrimeSet& primes, Limb* r, std::size_t len, ComputeContext& context) {
    assert(count <= len);
    const Modulus &m1 = primes.m1, &m2 = primes.m2, &m3 = primes.m3;
    const GarnerFactors factors{&primes,
                                Unscale(m1, n),
                                Unscale(m2, n),
                                Unscale(m3, n),
                                m2.ToMontgomery(m2.Inverse(m1.p % m2.p)),
                                m3.ToMontgomery(m1.p % m3.p),
                                m3.ToMontgomery(m3.Inverse(static_cast<std::uint32_t>(
                                    std::uint64_t{m1.p % m3.p} * (m2.p % m3.p) % m3.p)))};
    if (count >= kParallelNtt)
        context.ParallelInvoke([&] { ToDigits(x1, x2, x3, 0, count / 2, factors, context); },
                               [&] { ToDigits(x1, x2, x3, count / 2, count, factors, context); });
    else
        ToDigits(x1, x2, x3, 0, count, factors, context);

    // Limb i gathers d0 of coefficient i, d1 of i - 1, d2 of i - 2 and the carry: below 4·B.
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (i % kCancelCheckInterval == 0) {
            context.CheckCancelled();
            context.AddWork(kCarryWork * static_cast<double>(std::min(kCancelCheckInterval, len - i)));
        }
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
