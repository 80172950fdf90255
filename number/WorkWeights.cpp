// The table of work weights for this processor: chosen once, by the transform loops it runs.
#include "WorkWeights.h"

#include "NttKernels.h"

namespace engine {

namespace {

// Measured on a 2-core machine with AVX2 and FMA (lscpu "AMD EPYC", family 23: the narrow vector transforms,
// the wide ones' AVX2 loops past them), by bench/work_weights_bench; the gcd's, the exponents' and the
// binomial's weights, which the bench does not reach, from an earlier machine; the root's pace from
// √2 to 10^9 places (29.4 s against 40.8 s estimated at 1.5).
constexpr WorkWeights kNarrowVectorWeights{.load = 1,
                                           .crt = 21.5,
                                           .carry = 3.6,
                                           .wideStage = 1.3,
                                           .linear = 5.4,
                                           .decimal = 17.5,
                                           .shortProduct = 2.2,
                                           .rowLimb = 16.6,
                                           .lehmerPass = 23,
                                           .lehmerStep = 4000,
                                           .gcdAdd = 5,
                                           .sieve = 2.5,
                                           .prime = 4,
                                           .cancel = 40,
                                           .residue = 18,
                                           .textResidue = 37,
                                           .factorialCheck = 12.6,
                                           .seconds = 2.6e-10,
                                           .rootPace = 1.1};

// Measured on a 2-core machine with AVX-512 IFMA (the wide vector transforms); the gcd's, the exponents'
// and the binomial's weights, which the bench does not reach, scaled from the table above by the
// scalar loops' factor (about 4.5), and the residues from limbs timed in the root's check (3 ns a limb);
// the root's pace from √2 to 3·10^8 and 10^9 places (0.13 ns a unit against 0.077).
constexpr WorkWeights kWideVectorWeights{.load = 1,
                                         .crt = 12,
                                         .carry = 2,
                                         .wideStage = 1,
                                         .linear = 12,
                                         .decimal = 38,
                                         .shortProduct = 10,
                                         .rowLimb = 36,
                                         .lehmerPass = 100,
                                         .lehmerStep = 18000,
                                         .gcdAdd = 22,
                                         .sieve = 6,
                                         .prime = 18,
                                         .cancel = 180,
                                         .residue = 40,
                                         .textResidue = 95,
                                         .factorialCheck = 29,
                                         .seconds = 7.7e-11,
                                         .rootPace = 1.5};

}  // namespace

const WorkWeights& Weights() {
    static const WorkWeights& weights =
        WideLoopsOutrunNarrow(VectorWideNttKernels()) ? kWideVectorWeights : kNarrowVectorWeights;
    return weights;
}

}  // namespace engine
