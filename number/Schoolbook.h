// Schoolbook multiplication: for short operands, and the slow, obviously right reference.
#pragma once

#include <cstddef>

#include "Limbs.h"

namespace engine {

// r[0..na+nb) = a·b. r overlaps neither operand.
void SchoolbookMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r);

}  // namespace engine
