// Where each multiplication and transform method takes over, in limbs; tuned by bench/multiply_bench.
#pragma once

#include <cstddef>

// Below this length of the shorter operand, schoolbook multiplication.
inline constexpr std::size_t kKaratsubaThreshold = 40;
// From this length of the product on, the number-theoretic transform.
inline constexpr std::size_t kNttThreshold = 1500;
// Transform stages on blocks of this many elements run block by block, in cache.
inline constexpr std::size_t kNttBlock = std::size_t{1} << 13;
// Transforms of at least this many elements are shared between two threads.
inline constexpr std::size_t kParallelNtt = std::size_t{1} << 16;
