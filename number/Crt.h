// From the three primes' convolutions back to base-10^9 limbs: Garner's CRT and one carry pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Limbs.h"
#include "ModArith.h"

namespace engine {

class ComputeContext;

// The first prime's residues, in up to three pieces: coefficients [0, lowEnd) at low[i],
// [lowEnd, middleEnd) at middle[i - lowEnd] and [middleEnd, count) at top[i - middleEnd]. A
// product keeps the middle piece in its own result's memory (FirstResiduesIn), the rest in scratch.
template <class Word>
struct SplitResidues {
    Word* low = nullptr;
    std::size_t lowEnd = 0;
    Word* middle = nullptr;
    std::size_t middleEnd = 0;
    Word* top = nullptr;
    // One array of all the coefficients.
    static SplitResidues Whole(Word* x, std::size_t count) { return {x, count, nullptr, count, nullptr}; }
};

// piece(begin, end, p) for each piece of x's first `count` coefficients that holds any, p holding
// coefficient `begin`.
template <class Word, class Piece>
void ForEachPiece(const SplitResidues<Word>& x, std::size_t count, Piece piece) {
    const std::size_t lowEnd = std::min(x.lowEnd, count), middleEnd = std::clamp(x.middleEnd, lowEnd, count);
    if (lowEnd > 0) piece(std::size_t{0}, lowEnd, x.low);
    if (middleEnd > lowEnd) piece(lowEnd, middleEnd, x.middle);
    if (count > middleEnd) piece(middleEnd, count, x.top);
}

// Where the first residues of a product of `count` values go, for CrtToLimbs to write
// r[0..len-drop) over them: in r wherever the carry pass reads a value before it writes its
// memory, the rest (the values below drop, and at the top at most one wide value) in
// `spare`, which holds ResiduesSpareWords(count, drop) values. For the wide ones r is
// read in 64-bit words at even addresses (r itself is 4-aligned), so where a value lies
// depends on r's address.
SplitResidues<std::uint32_t> FirstResiduesIn(Limb* r, std::size_t count, std::size_t drop, std::size_t len,
                                             std::uint32_t* spare);
SplitResidues<std::uint64_t> FirstResiduesIn(Limb* r, std::size_t count, std::size_t drop, std::size_t len,
                                             std::uint64_t* spare);
// The values FirstResiduesIn keeps in the spare, at most: min(count, drop) narrow; wide, what lies
// below drop (drop/2 values and one for a parity) and one at the top, at most count.
constexpr std::size_t ResiduesSpareWords(std::size_t count, std::size_t drop, bool wide) {
    return wide ? std::min(count, (drop + 1) / 2 + 1) : std::min(count, drop);
}

// x1, x2, x3 hold, for each of `count` coefficients, n·R^-3 times the
// coefficient modulo the primes m1, m2, m3 of `primes` (as an inverse transform
// of length n leaves the pointwise Montgomery product of operands loaded times
// R^-1); each coefficient is below 10^27 and below the primes' product. Writes
// limbs drop..len-1 of Σ c_i·10^(9i) to r[0..len-drop) (the limbs below drop are
// made for their carries only); the sum must fit in len limbs and count <= len.
// The residues are used up: they serve as the scratch space. r overlaps none of them
// but x1's middle piece, as FirstResiduesIn lays it out.
void CrtToLimbs(const SplitResidues<std::uint32_t>& x1, std::uint32_t* x2, std::uint32_t* x3,
                std::size_t count, std::size_t n, const PrimeSet& primes, Limb* r, std::size_t drop,
                std::size_t len, ComputeContext& context);

// The same for the wide transforms: each coefficient is a value of two limbs,
// Σ c_i·10^(18i), below L·10^36 for a product of L values (so below 10^54 and
// the primes' product), and the residues are n·R^-3·c_i with R = 2^52; 2·count <= len.
void CrtToLimbs(const SplitResidues<std::uint64_t>& x1, std::uint64_t* x2, std::uint64_t* x3,
                std::size_t count, std::size_t n, const WidePrimeSet& primes, Limb* r, std::size_t drop,
                std::size_t len, ComputeContext& context);

}  // namespace engine
