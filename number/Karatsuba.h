// Karatsuba multiplication: three half-size products instead of four, between schoolbook and transforms.
#pragma once

#include <cstddef>

#include "Limbs.h"

namespace engine {

class ComputeContext;

// r[0..na+nb) = a·b, na >= nb >= 1; the half-size products go back through Multiply.
// r overlaps neither operand. Scratch: about 4·(na/2 + 1) limbs per level.
void KaratsubaMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                       ComputeContext& context);

}  // namespace engine
