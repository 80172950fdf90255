// The inner loops of the transforms, in a plain build and, on x86-64, an AVX2 build chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModArith.h"

namespace engine {

// p1 and p1·p2 of a set of three primes in base 10^9, low digit first, for the digits of
// c = y1 + p1·y2 + p1·p2·y3 (CrtDigits.h).
struct RadixDigits {
    std::uint64_t p1[2], p12[4];
};

// The Montgomery factors of Garner's reconstruction from a set of three primes (see Crt.cpp).
template <class Mod>
struct GarnerFactorsOf {
    using Word = typename Mod::Word;
    const PrimeSetOf<Mod>* primes;
    Word unscale1, unscale2, unscale3;  // undo the transform's scale, per prime
    Word invP1ModP2, p1ModP3, invP1P2ModP3;
    RadixDigits radix;
};

// Every loop works in place on values in [0, p) and keeps them there; twiddle
// factors are in Montgomery form (ω·R mod p). Counts of the butterfly loops are
// multiples of 8 where the vector build is to take them (shorter or ragged ones
// go to the plain loops); the arrays of one call do not overlap. Mod is Modulus
// (32-bit values) or WideModulus (values below 2^52 in 64-bit words).
template <class Mod>
struct NttKernelsOf {
    using Word = typename Mod::Word;
    using Modulus = Mod;
    using GarnerFactors = GarnerFactorsOf<Mod>;

    // Forward (Gentleman–Sande) butterflies: (x, y) <- (x + y, (x - y)·w[j]) for j < count.
    void (*forwardRadix2)(Word* x, Word* y, const Word* w, std::size_t count,
                          const Modulus& m);
    // Inverse (Cooley–Tukey) butterflies: (x, y) <- (x + y·w[j], x - y·w[j]) for j < count.
    void (*inverseRadix2)(Word* x, Word* y, const Word* w, std::size_t count,
                          const Modulus& m);
    // Two forward stages, spans h then q = h/2, on x[j], x[j + q], x[j + h], x[j + h + q] for
    // j < count <= q, with wh[j] = ω_2h^j, whq[j] = ω_2h^(j+q) and wq[j] = ω_h^j (j counted from x).
    void (*forwardRadix4)(Word* x, std::size_t h, std::size_t count, const Word* wh,
                          const Word* whq, const Word* wq, const Modulus& m);
    // Two inverse stages, spans q then h, likewise with the inverse factors.
    void (*inverseRadix4)(Word* x, std::size_t h, std::size_t count, const Word* wh,
                          const Word* whq, const Word* wq, const Modulus& m);
    // Forward radix-3 step of a transform of length 3M on x0[j], x1[j], x2[j] (j < count), the
    // thirds j, j + M, j + 2M: (x0 + x1 + x2, (x0 + ω3·x1 + ω3²·x2)·w1[j], (x0 + ω3²·x1 + ω3·x2)·w2[j]).
    void (*forwardRadix3)(Word* x0, Word* x1, Word* x2, std::size_t count,
                          const Word* w1, const Word* w2, Word omega3,
                          const Modulus& m);
    // Its inverse, with u1 = x1·w1[j], u2 = x2·w2[j] and ω3 the inverse cube root:
    // (x0 + u1 + u2, x0 + ω3·u1 + ω3²·u2, x0 + ω3²·u1 + ω3·u2).
    void (*inverseRadix3)(Word* x0, Word* x1, Word* x2, std::size_t count,
                          const Word* w1, const Word* w2, Word omega3,
                          const Modulus& m);
    // Every block of `block` values in [begin, end) through all forward stages of span block/2
    // down to 1, with tw[h + j] = ω_2h^j for h < block (a table of `block` words).
    void (*forwardBlocks)(Word* a, std::size_t begin, std::size_t end, std::size_t block,
                          const Modulus& m, const Word* tw);
    // Every block through the inverse stages of span 1 up to block/2, with the inverse table.
    void (*inverseBlocks)(Word* a, std::size_t begin, std::size_t end, std::size_t block,
                          const Modulus& m, const Word* itw);
    // x[i] = x[i]·y[i]·R^-1 for i < n; x may be y.
    void (*pointwise)(Word* x, const Word* y, std::size_t n, const Modulus& m);
    // r[i] = (x[i]·y[i] + u[i]·v[i])·R^-1 for i < n: the transform of a sum of two products; r may be x or u.
    void (*pointwiseSum)(Word* r, const Word* x, const Word* y, const Word* u, const Word* v, std::size_t n,
                         const Modulus& m);
    // x[i] = y[i]·c·R^-1 for i < n; x may be y.
    void (*scale)(Word* x, const Word* y, std::size_t n, Word c, const Modulus& m);
    // Residues to mixed-radix digits, c = y1 + p1·y2 + p1·p2·y3, in place for i < n.
    void (*garner)(Word* x1, Word* x2, Word* x3, std::size_t n,
                   const GarnerFactors& f);
    // Mixed-radix digits (y1 < p1, y2 < p2, y3 < p3) to c's base-10^9 digits d0, d1, ..., in place for
    // i < n: narrow, d0, d1, d2 in x1, x2, x3, c below 10^27; wide, d0 | d1·2^32 in x1, d2 | d3·2^32 in
    // x2, d4 | d5·2^32 in x3 (c below the primes' product, below 10^54). The sums of digit products
    // this takes stay below 2^63 (Crt.cpp's bounds).
    void (*digits)(Word* x1, Word* x2, Word* x3, std::size_t n, const GarnerFactors& f);
    // x[i] = v_i·R^-1 mod p for i < n, v_i the value of limbs a[L·i .. L·i + L) (L = kLimbsPerValue,
    // each limb below 10^9): an operand loaded for its transform. x overlaps no limb of a.
    void (*load)(Word* x, const std::uint32_t* a, std::size_t n, const Modulus& m);
};

using NttKernels = NttKernelsOf<Modulus>;
using GarnerFactors = GarnerFactorsOf<Modulus>;
using WideNttKernels = NttKernelsOf<WideModulus>;
using WideGarnerFactors = GarnerFactorsOf<WideModulus>;

// The portable loops: the reference the vector build is tested against.
const NttKernels& PlainNttKernels();
// The AVX2 loops, or nullptr where this build or this processor has none.
const NttKernels* Avx2NttKernels();
// The fastest vector loops this processor has, or nullptr.
const NttKernels* VectorNttKernels();

// The wide transforms' portable loops, and their AVX-512 loops (52-bit multiply-add,
// AVX512F and AVX512IFMA) or nullptr where this build or this processor has none.
const WideNttKernels& PlainWideNttKernels();
const WideNttKernels* Avx512WideNttKernels();
// Their AVX2 loops, the products exact in double precision by FMA, or nullptr likewise.
const WideNttKernels* Avx2WideNttKernels();
// The fastest of the two this processor has, or nullptr.
const WideNttKernels* VectorWideNttKernels();
// Whether these wide loops outrun the narrow transforms' vector loops, so that the wide transforms take
// every length: AVX-512's (the plan's TransformLoops::wideFaster, and the work weights' table).
bool WideLoopsOutrunNarrow(const WideNttKernels* kernels);

// The vector tables, each defined in a file built for its instruction set (NttAvx2.cpp, NttAvx512.cpp),
// the one thing such a file shows the rest of the program: anything else of it, an inline function
// included, could be linked in place of the portable copy and run where the processor lacks the
// instructions. Read them through the functions above, which ask the processor (NttKernels.cpp).
extern const NttKernels kAvx2NttKernels;
extern const WideNttKernels kAvx512WideNttKernels;
extern const WideNttKernels kAvx2WideNttKernels;

}  // namespace engine
