// The number-theoretic transform modulo one prime, of length 2^k or 3·2^k: forward to a scrambled order and
// back; modulo a prime below 2^31 or, for the wide transforms, below 2^52.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ModArith.h"
#include "NttKernels.h"

namespace engine {

class ComputeContext;

// Twiddle factors ω·R mod p come in pieces of this many; the stages wider than a block
// make each piece when they need it from the two small tables below.
inline constexpr std::size_t kTwiddleChunk = std::size_t{1} << 12;

// The pieces a pass makes as it goes, kept in the context's scratch from pass to pass (a pass on two
// threads would otherwise take them from the heap, outside every estimate of the memory): three pieces
// for each of the pass's two halves, and one that both halves read. In 64-bit words, either prime's.
inline constexpr std::size_t kPassPieceWords = 7 * kTwiddleChunk;

// The twiddle factors of one prime in one direction (ω or ω^-1), for every
// transform length: memory does not grow with the transform.
template <class Word>
struct TwiddleTablesOf {
    // [h + j] = ω_2h^j·R for the spans h < kNttBlock inside a block, j < h (kNttBlock words).
    std::vector<Word> fine;
    // For spans h = kNttBlock·2^i: level[i][j] = ω_2h^j·R for j < kTwiddleChunk, and
    // step[i] = ω_2h^kTwiddleChunk·R, the factor from one piece to the next.
    std::vector<std::vector<Word>> level;
    std::vector<Word> step;
};

// Both directions' tables of one prime, grown to the longest span asked for and kept.
template <class Word>
struct PrimeTwiddlesOf {
    Word p = 0;
    TwiddleTablesOf<Word> forward, inverse;
};
using PrimeTwiddles = PrimeTwiddlesOf<std::uint32_t>;
using WidePrimeTwiddles = PrimeTwiddlesOf<std::uint64_t>;

// The tables for transforms up to length n modulo m, from `cache` (made or grown there by the given
// loops: the words are the same by any loops).
const PrimeTwiddles& Twiddles(std::vector<PrimeTwiddles>& cache, const Modulus& m, std::size_t n,
                              const NttKernels& kernels);
const WidePrimeTwiddles& Twiddles(std::vector<WidePrimeTwiddles>& cache, const WideModulus& m, std::size_t n,
                                  const WideNttKernels& kernels);

// Whether the transforms modulo m take length n: 2^k with k <= m.maxLog, or
// 3·2^k with 3 dividing p - 1 and 2^k >= kNttBlock.
bool IsTransformLength(std::size_t n, const Modulus& m);
bool IsTransformLength(std::size_t n, const WideModulus& m);

// In place, values in [0, p): natural order in, the transform in a scrambled (bit-reversed
// within each third) order out. n must be a transform length for m.
// Scratch: the twiddle tables in context.Scratch() and 3·kTwiddleChunk words of stack per thread.
void ForwardNtt(std::uint32_t* a, std::size_t n, const Modulus& m, ComputeContext& context);
void ForwardNtt(std::uint64_t* a, std::size_t n, const WideModulus& m, ComputeContext& context);

// In place: the forward transform's order in, natural order out; the result is n
// times the inverse transform (the caller scales).
void InverseNtt(std::uint32_t* a, std::size_t n, const Modulus& m, ComputeContext& context);
void InverseNtt(std::uint64_t* a, std::size_t n, const WideModulus& m, ComputeContext& context);

}  // namespace engine
