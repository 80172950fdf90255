// Multiplication by transforms modulo three primes: for products of thousands of limbs and more.
#pragma once

#include <cstddef>

#include "Limbs.h"

namespace engine {

class ComputeContext;

// Products of up to this many limbs may go by the narrow transforms: modulo primes
// below 2^32, one limb a value (up to 2^27 values: the primes' largest power-of-two
// order in common).
inline constexpr std::size_t kNarrowMaxLength = std::size_t{1} << 27;
// The wide transforms: modulo primes below 2^52, two limbs a value, up to their longest
// length 3·2^33 values. The longest product one transform takes: na + nb - 1 <=
// kNttMaxLength (5·10^11 digits); Multiply splits longer ones.
inline constexpr std::size_t kNttMaxLength = std::size_t{3} << 34;

// Whether a product of `length` limbs goes by the wide transforms: past kNarrowMaxLength,
// and at every length where the context's loops for them are vector ones (AVX-512 with
// the 52-bit multiply-add: 0.5 to 0.7 of the narrow transforms' time, bench/multiply_bench).
bool WideTransforms(std::size_t length, const ComputeContext& context);

// Words of 32 bits of transform scratch a product of `length` limbs takes, at most, by
// either kind of transform. The narrow ones: 2L + 2N, or 2L + N for a square (L = length,
// N the shortest transform length 2^k or 3·2^k, a third at least a block long, of at
// least L). The wide ones: 64-bit words, 2V + 2N or 2V + N of them for V = ⌈L/2⌉ values
// and N likewise of at least V. The arena of context.Scratch() grows to it and stays;
// the twiddle tables add a few hundred kilobytes.
std::size_t TransformScratchWords(std::size_t length, bool square);

// r[0..na+nb) = a·b, by the kind of transform WideTransforms picks. 1 <= na, nb;
// na + nb - 1 <= kNttMaxLength; r overlaps neither operand nor the context's scratch.
// Scratch: TransformScratchWords(na + nb - 1, false).
void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                 ComputeContext& context);

// r[0..na+nb-drop) = ⌊a·b / B^drop⌋, the limbs below drop made for their carries
// only; otherwise as NttMultiply. r overlaps neither operand nor the scratch.
void NttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop, Limb* r,
                     ComputeContext& context);

// r[0..2n) = a², one transform fewer than NttMultiply(a, n, a, n, r);
// scratch TransformScratchWords(2n - 1, true).
void NttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context);

// Progress units, besides one stage of a narrow transform over one value: loading one
// limb modulo one prime, turning one coefficient's residues into limbs, and
// carrying one limb of the product. The wide transforms count a value of two limbs twice.
inline constexpr double kLoadWork = 1, kCrtWork = 12, kCarryWork = 2;

// r[0..n+4) = Σ c_k·kBase^k over k < n, c being the cyclic convolution of length n of
// a with itself: a² modulo kBase^n - 1, before the top limbs are folded back.
// For a check of a square at half the transform length of NttSquare's. n a power of
// two, 1 <= na <= n <= kNttMaxLength; r does not overlap a. Scratch: 3n words. By
// the kind of transform WideTransforms picks for n (the wide ones from n >= 4: values of
// two limbs wrapped at n/2 of them, the same number modulo kBase^n - 1, its top limbs
// carried otherwise).
void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context);

// One kind of transform whatever the length, for the tests and the benchmarks: as
// NttMultiply, NttSquare and NttSquareWrapped; the narrow ones up to kNarrowMaxLength,
// the wide ones from n >= 4 for the wrapped square.
void NarrowNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                       ComputeContext& context);
void NarrowNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context);
void NarrowNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context);
void WideNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                     ComputeContext& context);
void WideNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context);
void WideNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context);

// The work a product of `length` limbs costs in transforms, in the units the
// transforms report to the context's progress (one stage over one limb's value), its
// loads and its reconstruction included; none for a product too short for the transforms.
double TransformWork(std::size_t length, bool square);

}  // namespace engine
