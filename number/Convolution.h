// Multiplication by transforms modulo three primes: for products of thousands of limbs and more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Limbs.h"

namespace engine {

class ComputeContext;

// The longest product the transforms take: na + nb - 1 <= kNttMaxLength.
inline constexpr std::size_t kNttMaxLength = std::size_t{1} << 25;

// The transforms' memory, kept in the compute context from product to product:
// the twiddle table and the buffers grow to the longest transform met and stay.
struct TransformScratch {
    std::vector<std::uint32_t> tw, x1, x2, x3, y;
};

// r[0..na+nb) = a·b. 1 <= na, nb; na + nb - 1 <= kNttMaxLength; r overlaps neither operand.
// Scratch, in context.Scratch(): 5 transform lengths of 32-bit words (the next power
// of two >= na + nb - 1).
void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                 ComputeContext& context);

// r[0..2n) = a², one transform fewer than NttMultiply(a, n, a, n, r); scratch 4 transform lengths.
void NttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context);

// r[0..n+3) = Σ c_k·kBase^k over k < n, c being the cyclic convolution of length n of
// a with itself: a² modulo kBase^n - 1, before the top three limbs are folded back.
// For a check of a square at half the transform length of NttSquare's. n a power of
// two, 1 <= na <= n <= kNttMaxLength; r does not overlap a. Scratch: 4 transform lengths of n.
void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context);

// The work a product of `length` limbs costs in transforms, in the units the
// transforms report to the context's progress (one stage over one value); none
// for a product too short for the transforms.
double TransformWork(std::size_t length, bool square);

}  // namespace engine
