// Where each multiplication and transform method takes over, in limbs; tuned by bench/multiply_bench.
#pragma once

#include <cstddef>

namespace engine {

// Below this length of the shorter operand, schoolbook multiplication
// (measured: 64 limbs 2.1 µs schoolbook, 2.3 µs Karatsuba; 128 limbs 7.9 µs and 7.8 µs).
inline constexpr std::size_t kKaratsubaThreshold = 96;
// From this length of the product on (na + nb, and twice the shorter operand), the number-theoretic
// transform, where its loops are the wide ones with AVX-512's multiply-add (measured by
// bench/multiply_bench: 160 × 160 limbs 8.9 µs by Karatsuba, 9.2 µs by transforms; 192 × 192
// limbs 12.6 µs and 9.9 µs).
inline constexpr std::size_t kNttThreshold = 352;
// The same where the narrow transforms take the products (AVX2, or no vector loops): measured by
// Multiply on one thread, 176 × 176 limbs 14.4 µs by Karatsuba, 33.0 µs by transforms; 320 × 320 40.5
// and 66.5 µs; 448 × 448 67.9 and 70.4 µs; 512 × 512 72 µs by transforms.
inline constexpr std::size_t kNarrowNttThreshold = 1024;
// From this many times the shorter operand's length on, a longer operand goes in slices by transforms
// sharing the shorter one's where the shorter is in Karatsuba's range (measured: 288 × 96 limbs 12.0 µs
// by Karatsuba, 10.5 µs in slices; 192 × 96, 8.0 µs and 12.2 µs; 256 × 128, 12.4 µs and 10.5 µs).
inline constexpr std::size_t kSlicedOverKaratsuba = 3;
// From this divisor length on, division by Newton's reciprocal rather than schoolbook (Knuth's
// algorithm D); also the length below which the reciprocal is a schoolbook quotient (measured:
// 64 / 32 limbs 4.4 µs schoolbook, 4.7 µs Newton; 80 / 40 limbs 8.2 µs and 6.8 µs; 640 / 32
// limbs 88 µs and 60 µs, a long quotient reusing the reciprocal).
inline constexpr std::size_t kDivisionNewtonThreshold = 32;
// Transform stages on blocks of this many elements run block by block, in cache.
inline constexpr std::size_t kNttBlock = std::size_t{1} << 13;
// Transforms of at least this many elements are shared between two threads.
inline constexpr std::size_t kParallelNtt = std::size_t{1} << 16;
// Products and transforms from kSplitProducts to kSplitProductsBelow limbs (or values) go two at a time on
// two threads where they do not wait on each other (the gcd's low parts and matrices), each on one
// thread, rather than one after the other, each on both past kParallelNtt. Measured by the gcd of 10^4
// limbs: 61 ms with none so, 51 ms from 1024 limbs on, 50 ms from 256; of 111,111 limbs: 1.26 s, 1.00 s
// and 0.96 s; of two random numbers of 1,111,112 limbs: 14.18 s below 2^16, 13.77 s below 2^18, 13.53 s
// below 2^20, where both halves of the outermost step run at once (a 10^7-digit gcd's peak 74.6 MiB
// against 64.9 below 2^18).
inline constexpr std::size_t kSplitProducts = 256;
inline constexpr std::size_t kSplitProductsBelow = std::size_t{1} << 18;
// Whether products or transforms of `length` limbs or values go two at a time on two threads.
constexpr bool SplitsProducts(std::size_t length) { return length >= kSplitProducts && length < kSplitProductsBelow; }

// From this length on, the half-gcd reduces the numbers by the half-gcd of their leading half
// rather than by Lehmer steps alone (measured by the gcd of 20,000 limbs: 74 ms with 100, 70 ms
// with 500 or 800, 79 ms with 1600; of 6000 limbs: 17.0, 16.0 and 17.4 ms).
inline constexpr std::size_t kHalfGcdThreshold = 800;
// From this length on, the gcd takes the half-gcd of the leading third of the numbers rather than
// Lehmer steps (measured: 1500 limbs 2.5 ms by Lehmer steps, 2.9 ms by the half-gcd; 2000 limbs
// 4.3 ms and 3.7 ms).
inline constexpr std::size_t kGcdHalfGcdThreshold = 1700;

}  // namespace engine
