// The inner loops of the transforms, in a plain build and, on x86-64, an AVX2 build chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ModArith.h"

namespace engine {

// The Montgomery factors of Garner's reconstruction from the three primes (see Crt.cpp).
struct GarnerFactors {
    std::uint32_t unscale1, unscale2, unscale3;  // undo the transform's scale, per prime
    std::uint32_t invP1ModP2, p1ModP3, invP1P2ModP3;
};

// Each loop works in place on values in [0, p). Forward stages use the forward
// twiddle table, inverse stages the inverse one (see Ntt.h).
struct NttKernels {
    // One forward (Gentleman–Sande) stage of span h over the groups in [begin, end), a multiple of 2h.
    void (*forwardStage)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h,
                         const Modulus& m, const std::uint32_t* tw);
    // One inverse (Cooley–Tukey) stage, likewise.
    void (*inverseStage)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h,
                         const Modulus& m, const std::uint32_t* itw);
    // Two forward stages in one pass, spans h then h/2, over the groups of 2h in [begin, end).
    void (*forwardStages2)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h,
                           const Modulus& m, const std::uint32_t* tw);
    // Two inverse stages in one pass, spans h/2 then h, likewise.
    void (*inverseStages2)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h,
                           const Modulus& m, const std::uint32_t* itw);
    // Every block of `block` values in [begin, end) through all forward stages of span block/2 down to 1.
    void (*forwardBlocks)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block,
                          const Modulus& m, const std::uint32_t* tw);
    // Every block through the inverse stages of span 1 up to block/2.
    void (*inverseBlocks)(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block,
                          const Modulus& m, const std::uint32_t* itw);
    // Butterflies j in [begin, end) of the one group of a stage as wide as the array.
    void (*forwardGroupPart)(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end,
                             const Modulus& m, const std::uint32_t* tw);
    void (*inverseGroupPart)(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end,
                             const Modulus& m, const std::uint32_t* itw);
    // Butterflies j in [begin, end) of [0, h/2) of the two stages h and h/2 when one group spans the array.
    void (*forwardGroupPart2)(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end,
                              const Modulus& m, const std::uint32_t* tw);
    void (*inverseGroupPart2)(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end,
                              const Modulus& m, const std::uint32_t* itw);
    // x[i] = x[i]·y[i]·R^-1 for i < n.
    void (*pointwise)(std::uint32_t* x, const std::uint32_t* y, std::size_t n, const Modulus& m);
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
