// The three-prime convolution: load, transform, multiply pointwise, transform back, reconstruct.
#include "Convolution.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

#include "ComputeContext.h"
#include "Crt.h"
#include "ModArith.h"
#include "Ntt.h"
#include "NttKernels.h"
#include "Thresholds.h"

namespace engine {

namespace {

using Residues = std::vector<std::uint32_t>;

// The operand times R^-1 modulo p (a Montgomery reduction, no division), zero-padded to n.
void Load(Residues& x, const Limb* a, std::size_t na, std::size_t n, const Modulus& m) {
    x.resize(n);
    for (std::size_t i = 0; i < na; ++i) x[i] = m.Reduce(a[i]);
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(na), x.end(), 0);
}

// x = n·R^-3 times the cyclic convolution of a and b modulo one prime; b == nullptr squares a.
void ConvolveModulo(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                    const Modulus& m, Residues& x, ComputeContext& context) {
    const NttKernels& kernels = context.Kernels();
    TransformScratch& scratch = context.Scratch();
    Residues& tw = scratch.tw;
    MakeTwiddles(m, n, tw, context);
    Load(x, a, na, n, m);
    ForwardNtt(x.data(), n, m, tw.data(), context);
    if (b) {
        Residues& y = scratch.y;
        Load(y, b, nb, n, m);
        ForwardNtt(y.data(), n, m, tw.data(), context);
        kernels.pointwise(x.data(), y.data(), n, m);
    } else {
        kernels.pointwise(x.data(), x.data(), n, m);
    }
    InvertTwiddles(tw, m);
    InverseNtt(x.data(), n, m, tw.data(), context);
}

void Convolve(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
              ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(na >= 1 && length <= kNttMaxLength);
    const std::size_t n = std::max<std::size_t>(2, std::bit_ceil(length));
    TransformScratch& scratch = context.Scratch();
    ConvolveModulo(a, na, b, nb, n, kPrime1, scratch.x1, context);
    ConvolveModulo(a, na, b, nb, n, kPrime2, scratch.x2, context);
    ConvolveModulo(a, na, b, nb, n, kPrime3, scratch.x3, context);
    CrtToLimbs(scratch.x1.data(), scratch.x2.data(), scratch.x3.data(), length, n, r, length + 1, context);
}

}  // namespace

void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                 ComputeContext& context) {
    assert(nb >= 1);
    Convolve(a, na, b, nb, r, context);
}

void NttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    Convolve(a, n, nullptr, 0, r, context);
}

void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    assert(std::has_single_bit(n) && na >= 1 && na <= n && n <= kNttMaxLength);
    TransformScratch& scratch = context.Scratch();
    ConvolveModulo(a, na, nullptr, 0, n, kPrime1, scratch.x1, context);
    ConvolveModulo(a, na, nullptr, 0, n, kPrime2, scratch.x2, context);
    ConvolveModulo(a, na, nullptr, 0, n, kPrime3, scratch.x3, context);
    CrtToLimbs(scratch.x1.data(), scratch.x2.data(), scratch.x3.data(), n, n, r, n + 3, context);
}

double TransformWork(std::size_t length, bool square) {
    if (length < kNttThreshold) return 0;
    const std::size_t n = std::max<std::size_t>(2, std::bit_ceil(length));
    const int transformsPerPrime = square ? 2 : 3;
    return 3.0 * transformsPerPrime * static_cast<double>(n) * std::bit_width(n - 1);
}

}  // namespace engine
