// The progress units of every kind of work the engine reports, in one table. The unit is one stage of a
// narrow transform over one value (Ntt.cpp); each weight is the time of one step of its work in those
// units, measured by bench/work_weights_bench, which prints the table's values anew for this machine.
#pragma once

namespace engine {

// Transforms (Convolution.cpp, Crt.cpp): loading one limb modulo one prime; turning one coefficient's
// residues into limbs, per limb; carrying one limb of the product. The wide transforms count a value of
// two limbs twice, and a radix-3 step kRadix3Stages stages (log2 3).
inline constexpr double kLoadWork = 1, kCrtWork = 12, kCarryWork = 2;
inline constexpr double kRadix3Stages = 1.6;

// One limb of a linear pass: a sum, a shift, a copy (Multiply.cpp, Powers.cpp, an expression's sums).
inline constexpr double kLinearWork = 2;

// One limb turned into nine digits of text, or back (DecimalText.cpp).
inline constexpr double kDecimalWork = 10;

// A pair of limbs of a product below the transforms (schoolbook or Karatsuba), which reports nothing of
// its own: counted by the division and the gcd around it (measured: 0.43 ns a pair of a 64-limb
// schoolbook product).
inline constexpr double kShortProductWork = 3;

// One limb of a schoolbook division's row: a quotient limb times a divisor limb, subtracted (Division.cpp;
// measured: 2.7 ns).
inline constexpr double kRowLimbWork = 16;

// The gcd's Lehmer steps (Gcd.cpp): a limb of a pass over the numbers or over a row of the matrix; one
// step of Euclid's algorithm on the leading limbs; a limb of an addition (measured: 3.2 ns, 0.55 µs and
// 0.7 ns, against 0.14 ns a unit).
inline constexpr double kLehmerPassWork = 23, kLehmerStepWork = 4000, kGcdAddWork = 5;

// The sieve, per number, and working out an exponent (and the plan) per prime (PrimeProduct.cpp;
// measured: the sieve does about 3 ns a number).
inline constexpr double kSieveWork = 8, kPrimeWork = 4;

// Dividing the primes of m! out of n·(n−1)···(n−m+1), per factor: a few 64-bit divisions (Powers.cpp).
inline constexpr double kCancelWork = 40;

}  // namespace engine
