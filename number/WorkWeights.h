// The progress units of every kind of work the engine and its checks report, in one table per kind of
// processor. The unit is one stage of a narrow transform over one value (Ntt.cpp); each weight is the
// time of one step of its work in those units, as a long product counts them. bench/work_weights_bench
// measures the table on the machine it runs on and prints it beside the one in use.
#pragma once

namespace engine {

// A radix-3 step counts kRadix3Stages stages (log2 3).
inline constexpr double kRadix3Stages = 1.6;

struct WorkWeights {
    // Transforms (Convolution.cpp, Crt.cpp): loading one limb modulo one prime; turning one
    // coefficient's residues into limbs, per limb; carrying one limb of the product. The wide
    // transforms count a value of two limbs twice.
    double load, crt, carry;
    // A stage of a wide transform, per limb of its values, against one of a narrow transform over one
    // limb (the unit): where the narrow ones take every product they can, the wide ones take those past.
    double wideStage;
    // One limb of a linear pass: a sum, a shift, a copy (Multiply.cpp, Powers.cpp, an expression's sums).
    double linear;
    // One limb turned into nine digits of text, or back (DecimalText.cpp, the line's writer).
    double decimal;
    // A pair of limbs of a product below the transforms (schoolbook or Karatsuba), which reports
    // nothing of its own: counted by the division and the gcd around it.
    double shortProduct;
    // One limb of a schoolbook division's row: a quotient limb times a divisor limb, subtracted
    // (Division.cpp).
    double rowLimb;
    // The gcd's Lehmer steps (Gcd.cpp): a limb of a pass over the numbers or over a row of the matrix;
    // one step of Euclid's algorithm on the leading limbs; a limb of an addition.
    double lehmerPass, lehmerStep, gcdAdd;
    // The sieve, per number, and working out an exponent (and the plan) per prime (PrimeProduct.cpp).
    double sieve, prime;
    // Dividing the primes of m! out of n·(n−1)···(n−m+1), per factor: a few 64-bit divisions (Powers.cpp).
    double cancel;
    // The checks (calc/Verify.cpp): one limb's residues modulo the check's primes, from limbs and from
    // the nine digits of a line's text; one factor of n! modulo them.
    double residue, textResidue, factorialCheck;
    // Seconds a unit takes, for the estimates of a job's time before it starts; and the pace of the
    // square root's units against a product's (its steps take fresh memory at each length and copy
    // between them), measured by the root's time against its estimate (bench/progress_bench).
    double seconds, rootPace;
};

// The table for the transform loops this processor runs (NttKernels.h): the wide AVX-512 ones make a
// unit of transform work about three times as fast against the scalar loops as the AVX2 ones do.
const WorkWeights& Weights();

}  // namespace engine
