// The three-prime convolution: load, transform, multiply pointwise, transform back, reconstruct.
#include "Convolution.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "ComputeContext.h"
#include "Crt.h"
#include "ModArith.h"
#include "Ntt.h"
#include "NttKernels.h"
#include "Thresholds.h"
#include "TransformScratch.h"

namespace engine {

namespace {

const PrimeSet& PrimesFor(std::size_t n) {
    return std::has_single_bit(n) ? kPowerOfTwoPrimes : kThreePowerPrimes;
}

// x[0..n) = the operand times R^-1 modulo p (a Montgomery reduction, no division), zero-padded.
void Load(std::uint32_t* x, const Limb* a, std::size_t na, std::size_t n, const Modulus& m,
          ComputeContext& context) {
    for (std::size_t at = 0; at < na; at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t end = std::min(na, at + kCancelCheckInterval);
        for (std::size_t i = at; i < end; ++i) x[i] = m.Reduce(a[i]);
        context.AddWork(kLoadWork * static_cast<double>(end - at));
    }
    std::fill(x + na, x + n, 0);
}

// x[0..n) = n·R^-3 times the cyclic convolution of a and b modulo one prime; b == nullptr
// squares a. y: n words of scratch for b.
void ConvolveModulo(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                    const Modulus& m, std::uint32_t* x, std::uint32_t* y, ComputeContext& context) {
    const NttKernels& kernels = context.Kernels();
    Load(x, a, na, n, m, context);
    ForwardNtt(x, n, m, context);
    const std::uint32_t* other = x;
    if (b) {
        Load(y, b, nb, n, m, context);
        ForwardNtt(y, n, m, context);
        other = y;
    }
    for (std::size_t at = 0; at < n; at += kCancelCheckInterval) {
        context.CheckCancelled();
        kernels.pointwise(x + at, other + at, std::min(kCancelCheckInterval, n - at), m);
    }
    context.CheckCancelled();
    InverseNtt(x, n, m, context);
}

// The arena holds the three primes' coefficients one after the other, each kept
// to `length` once its inverse transform is done, and b's transform after them.
void Convolve(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
              ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(na >= 1 && length <= kNttMaxLength);
    const std::size_t n = TransformLength(length);
    const PrimeSet& primes = PrimesFor(n);
    std::uint32_t* arena = context.Scratch().Arena(TransformScratchWords(length, b == nullptr));
    std::uint32_t *x1 = arena, *x2 = arena + length, *x3 = arena + 2 * length, *y = x3 + n;
    ConvolveModulo(a, na, b, nb, n, primes.m1, x1, y, context);
    ConvolveModulo(a, na, b, nb, n, primes.m2, x2, y, context);
    ConvolveModulo(a, na, b, nb, n, primes.m3, x3, y, context);
    CrtToLimbs(x1, x2, x3, length, n, primes, r ? r : x1, length + 1, context);
}

}  // namespace

std::size_t TransformLength(std::size_t length) {
    assert(length <= kNttMaxLength);
    const std::size_t power = std::max<std::size_t>(2, std::bit_ceil(length));
    const std::size_t three = power / 4 * 3;  // 3·2^k between power/2 and power
    return three >= length && three / 3 >= kNttBlock ? three : power;
}

std::size_t TransformScratchWords(std::size_t length, bool square) {
    const std::size_t n = TransformLength(length);
    return 2 * length + (square ? 1 : 2) * n;
}

void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                 ComputeContext& context) {
    assert(nb >= 1);
    Convolve(a, na, b, nb, r, context);
}

void NttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    Convolve(a, n, nullptr, 0, r, context);
}

void NttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop, Limb* r,
                     ComputeContext& context) {
    assert(nb >= 1 && drop <= na + nb);
    Convolve(a, na, b, nb, nullptr, context);
    const Limb* product = context.Scratch().arena.get();
    std::copy(product + drop, product + na + nb, r);
}

void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    assert(std::has_single_bit(n) && na >= 1 && na <= n && n <= kNttMaxLength);
    const PrimeSet& primes = PrimesFor(n);
    // All n coefficients are kept: the arena holds the three primes' n values each.
    std::uint32_t* arena = context.Scratch().Arena(TransformScratchWords(n, true));
    std::uint32_t *x1 = arena, *x2 = arena + n, *x3 = arena + 2 * n;
    ConvolveModulo(a, na, nullptr, 0, n, primes.m1, x1, nullptr, context);
    ConvolveModulo(a, na, nullptr, 0, n, primes.m2, x2, nullptr, context);
    ConvolveModulo(a, na, nullptr, 0, n, primes.m3, x3, nullptr, context);
    CrtToLimbs(x1, x2, x3, n, n, primes, r, n + 3, context);
}

double TransformWork(std::size_t length, bool square) {
    if (length < kNttThreshold) return 0;
    const std::size_t n = TransformLength(std::min(length, kNttMaxLength));
    const double transforms =
        3.0 * (square ? 2 : 3) * static_cast<double>(length) / std::min(length, kNttMaxLength);
    return transforms * static_cast<double>(n) * std::log2(static_cast<double>(n));
}

}  // namespace engine
