// The inner loops of the transforms, in a plain build and, on x86-64, an AVX2 build chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModArith.h"

namespace engine {

// The Montgomery factors of Garner's reconstruction from a set of three primes (see Crt.cpp).
struct GarnerFactors {
    const PrimeSet* primes;
    std::uint32_t unscale1, unscale2, unscale3;  // undo the transform's scale, per prime
    std::uint32_t invP1ModP2, p1ModP3, invP1P2ModP3;
};

// Every loop works in place on values in [0, p) and keeps them there; twiddle
// factors are in Montgomery form (ω·R mod p). Counts of the butterfly loops are
// multiples of 8 where the vector build is to take them (shorter or ragged ones
// go to the plain loops); the arrays of one call do not overlap.
struct NttKernels {
    // Forward (Gentleman–Sande) butterflies: (x, y) <- (x + y, (x - y)·w[j]) for j < count.
    void (*forwardRadix2)(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t count,
                          const Modulus& m);
    // Inverse (Cooley–Tukey) butterflies: (x, y) <- (x + y·w[j], x - y·w[j]) for j < count.
    void (*inverseRadix2)(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t count,
                          const Modulus& m);
    // Two forward stages, spans h then q = h/2, on x[j], x[j + q], x[j + h], x[j + h + q] for
    // j < count <= q, with wh[j] = ω_2h^j, whq[j] = ω_2h^(j+q) and wq[j] = ω_h^j (j counted from x).
    void (*forwardRadix4)(std::uint32_t* x, std::size_t h, std::size_t count, const std::uint32_t* wh,
                          const std::uint32_t* whq, const std::uint32_t* wq, const Modulus& m);
    // Two inverse stages, spans q then h, likewise with the inverse factors.
    void (*inverseRadix4)(std::uint32_t* x, std::size_t h, std::size_t count, const std::uint32_t* wh,
                          const std::uint32_t* whq, const std::uint32_t* wq, const Modulus& m);
    // Forward radix-3 step of a transform of length 3M on x0[j], x1[j], x2[j] (j < count), the
    // thirds j, j + M, j + 2M: (x0 + x1 + x2, (x0 + ω3·x1 + ω3²·x2)·w1[j], (x0 + ω3²·x1 + ω3·x2)·w2[j]).
    void (*forwardRadix3)(std::uint32_t* x0, std::uint32_t* x1, std::uint32_t* x2, std::size_t count,
                          const std::uint32_t* w1, const std::uint32_t* w2, std::uint32_t omega3,
                          const Modulus& m);
    // Its inverse, with u1 = x1·w1[j], u2 = x2·w2[j] and ω3 the inverse cube root:
    // (x0 + u1 + u2, x0 + ω3·u1 + ω3²·u2, x0 + ω3²·u1 + ω3·u2).
    void (*inverseRadix3)(std::uint32_t* x0, std::uint32_t* x1, std::uint32_t* x2, std::size_t count,
                          const std::uint32_t* w1, const std::uint32_t* w2, std::uint32_t omega3,
                          const Modulus& m);
    // Every block of `block` values in [begin, end) through all forward stages of span block/2
    // down to 1, with tw[h + j] = ω_2h^j for h < block (a table of `block` words).
    void (*forwardBlocks)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block,
                          const Modulus& m, const std::uint32_t* tw);
    // Every block through the inverse stages of span 1 up to block/2, with the inverse table.
    void (*inverseBlocks)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block,
                          const Modulus& m, const std::uint32_t* itw);
    // x[i] = x[i]·y[i]·R^-1 for i < n; x may be y.
    void (*pointwise)(std::uint32_t* x, const std::uint32_t* y, std::size_t n, const Modulus& m);
    // x[i] = y[i]·c·R^-1 for i < n; x may be y.
    void (*scale)(std::uint32_t* x, const std::uint32_t* y, std::size_t n, std::uint32_t c, const Modulus& m);
    // Residues to mixed-radix digits, c = y1 + p1·y2 + p1·p2·y3, in place for i < n.
    void (*garner)(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t n,
                   const GarnerFactors& f);
};

// The portable loops: the reference the vector build is tested against.
const NttKernels& PlainNttKernels();
// The AVX2 loops, or nullptr where this build or this processor has none.
const NttKernels* Avx2NttKernels();
// The fastest vector loops this processor has, or nullptr.
const NttKernels* VectorNttKernels();

}  // namespace engine
