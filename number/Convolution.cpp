// The three-prime convolution: load, transform, multiply pointwise, transform back, reconstruct.
#include "Convolution.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

#include "Crt.h"
#include "ModArith.h"
#include "Ntt.h"
#include "NttKernels.h"
#include "Thresholds.h"

namespace {

using Residues = std::vector<std::uint32_t>;

// The operand times R^-1 modulo p (a Montgomery reduction, no division), zero-padded to n.
void Load(Residues& x, const Limb* a, std::size_t na, std::size_t n, const Modulus& m) {
    x.assign(n, 0);
    for (std::size_t i = 0; i < na; ++i) x[i] = m.Reduce(a[i]);
}

// The twiddle table and the second operand's transform, reused from prime to prime.
struct Scratch {
    Residues tw, y;
};

// n·R^-3 times the cyclic convolution of a and b modulo one prime; b == nullptr squares a.
Residues ConvolveModulo(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                        const Modulus& m, Scratch& scratch) {
    const NttKernels& kernels = ActiveNttKernels();
    Residues& tw = scratch.tw;
    MakeTwiddles(m, n, tw);
    Residues x;
    Load(x, a, na, n, m);
    ForwardNtt(x.data(), n, m, tw.data());
    if (b) {
        Residues& y = scratch.y;
        Load(y, b, nb, n, m);
        ForwardNtt(y.data(), n, m, tw.data());
        kernels.pointwise(x.data(), y.data(), n, m);
    } else {
        kernels.pointwise(x.data(), x.data(), n, m);
    }
    InvertTwiddles(tw, m);
    InverseNtt(x.data(), n, m, tw.data());
    return x;
}

void Convolve(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(na >= 1 && length <= kNttMaxLength);
    const std::size_t n = std::max<std::size_t>(2, std::bit_ceil(length));
    Scratch scratch;
    Residues x1 = ConvolveModulo(a, na, b, nb, n, kPrime1, scratch);
    Residues x2 = ConvolveModulo(a, na, b, nb, n, kPrime2, scratch);
    Residues x3 = ConvolveModulo(a, na, b, nb, n, kPrime3, scratch);
    scratch = {};  // before the reconstruction's own memory
    CrtToLimbs(x1.data(), x2.data(), x3.data(), length, n, r, length + 1);
}

}  // namespace

void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r) {
    assert(nb >= 1);
    Convolve(a, na, b, nb, r);
}

void NttSquare(const Limb* a, std::size_t n, Limb* r) { Convolve(a, n, nullptr, 0, r); }

void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r) {
    assert(std::has_single_bit(n) && na >= 1 && na <= n && n <= kNttMaxLength);
    Scratch scratch;
    Residues x1 = ConvolveModulo(a, na, nullptr, 0, n, kPrime1, scratch);
    Residues x2 = ConvolveModulo(a, na, nullptr, 0, n, kPrime2, scratch);
    Residues x3 = ConvolveModulo(a, na, nullptr, 0, n, kPrime3, scratch);
    scratch = {};
    CrtToLimbs(x1.data(), x2.data(), x3.data(), n, n, r, n + 3);
}

double TransformWork(std::size_t length, bool square) {
    if (length < kNttThreshold) return 0;
    const std::size_t n = std::max<std::size_t>(2, std::bit_ceil(length));
    const int transformsPerPrime = square ? 2 : 3;
    return 3.0 * transformsPerPrime * static_cast<double>(n) * std::bit_width(n - 1);
}
