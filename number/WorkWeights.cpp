// The table of work weights for this processor: chosen once, by the transform loops it runs.
#include "WorkWeights.h"

#include "NttKernels.h"

namespace engine {

namespace {

// Measured on a 2-core machine with AVX2 (the narrow vector transforms; the wide ones' stage on AVX2 with FMA,
// bench/work_weights_bench on a later machine).
constexpr WorkWeights kNarrowVectorWeights{.load = 1,
                                           .crt = 12,
                                           .carry = 2,
                                           .wideStage = 1.1,
                                           .linear = 2,
                                           .decimal = 10,
                                           .shortProduct = 3,
                                           .rowLimb = 16,
                                           .lehmerPass = 23,
                                           .lehmerStep = 4000,
                                           .gcdAdd = 5,
                                           .sieve = 8,
                                           .prime = 4,
                                           .cancel = 40,
                                           .residue = 45,
                                           .textResidue = 45,
                                           .factorialCheck = 7.5,
                                           .seconds = 4e-10};

// Measured on a 2-core machine with AVX-512 IFMA (the wide vector transforms); the gcd's, the exponents'
// and the binomial's weights, which the bench does not reach, scaled from the table above by the
// scalar loops' factor (about 4.5), and the residues from limbs timed in the root's check (3 ns a limb).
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
                                         .seconds = 7.7e-11};

}  // namespace

const WorkWeights& Weights() {
    static const WorkWeights& weights =
        WideLoopsOutrunNarrow(VectorWideNttKernels()) ? kWideVectorWeights : kNarrowVectorWeights;
    return weights;
}

}  // namespace engine
