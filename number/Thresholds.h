// Where each multiplication and transform method takes over, in limbs; tuned by bench/multiply_bench.
#pragma once

#include <cstddef>

namespace engine {

// Below this length of the shorter operand, schoolbook multiplication
// (measured: 64 limbs 2.1 µs schoolbook, 2.3 µs Karatsuba; 128 limbs 7.9 µs and 7.8 µs).
inline constexpr std::size_t kKaratsubaThreshold = 96;
// From this length of the product on, the number-theoretic transform
// (measured: 256 × 256 limbs 20 µs by transforms, 25 µs by Karatsuba).
inline constexpr std::size_t kNttThreshold = 512;
// Transform stages on blocks of this many elements run block by block, in cache.
inline constexpr std::size_t kNttBlock = std::size_t{1} << 13;
// Transforms of at least this many elements are shared between two threads.
inline constexpr std::size_t kParallelNtt = std::size_t{1} << 16;

}  // namespace engine
