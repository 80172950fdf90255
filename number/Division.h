// Division of natural numbers in base 10^9: schoolbook for short divisors, Newton's reciprocal for long ones.
#pragma once

#include <cstddef>

#include "Limbs.h"

namespace engine {

class ComputeContext;

struct QuotientRemainder {
    Limbs quotient;
    Limbs remainder;
};

// a = q·b + r with 0 <= r < b, for trimmed a and b, b not zero; q and r trimmed.
// Cancelled and watched through `context` (its progress counts DivisionWork).
QuotientRemainder DivMod(const Limbs& a, const Limbs& b, ComputeContext& context);

// ⌊a/b⌋ alone, as DivMod makes it, for trimmed a and b, b not zero: a long divisor's last block of
// the quotient is decided from one limb more of its estimate, without that block's remainder (about
// a product as long as b fewer), unless that estimate lies within a few units of a whole: for an
// exact multiple, and about one random dividend in 10^8.
Limbs Quotient(const Limbs& a, const Limbs& b, ComputeContext& context);

// The transform work DivMod does for a dividend of na limbs and a divisor of nb limbs,
// in the units of TransformWork, and the bytes it holds at its peak besides its operands.
// Without `remainder`, the work Quotient does where its last block goes without its remainder.
double DivisionWork(std::size_t na, std::size_t nb, bool remainder = true);
double DivisionPeakBytes(std::size_t na, std::size_t nb);

// The two methods DivMod chooses between by the divisor's length (kDivisionNewtonThreshold), for
// the tests and the benchmarks; each takes every trimmed a and b of two limbs or more, and
// multiplies both first by the small factor that brings b's top limb to kBase/2 or more.
// Schoolbook: Knuth's algorithm D, nq·nb limb products for a quotient of nq limbs.
// Newton: the quotient in blocks of m <= nb - 1 limbs from the top, with the reciprocal of b's
// top m + 2 limbs (m + 1 where b has no more; below); each block's quotient from one high product of m + 3
// limbs by the reciprocal (m + 2 by m + 2 where it has m + 1 limbs; within one of the truth), its
// remainder from one product of the quotient by b and one addition or subtraction of b; the
// reciprocal's transforms made once for all the blocks' high products, where that is less work and
// they are small beside the division's numbers (a long quotient in many blocks).
// About √(5·nq/nb) blocks: a quotient as long as the divisor takes two, a reciprocal of half its length
// and two products of each kind, about 3.3 products as long as b·b in all; a long quotient reuses the
// reciprocal of all of b, two products a block.
QuotientRemainder SchoolbookDivMod(const Limbs& a, const Limbs& b, ComputeContext& context);
QuotientRemainder NewtonDivMod(const Limbs& a, const Limbs& b, ComputeContext& context);
// NewtonDivMod's quotient alone, as Quotient takes it (the same arguments).
Limbs NewtonQuotient(const Limbs& a, const Limbs& b, ComputeContext& context);

// kBase^(2n) / b within 3 units (n + 1 limbs at most), for trimmed b of n >= 2 limbs whose top
// limb is kBase/2 or more: Newton's iteration x + x·(1 - b·x), each step from the reciprocal of
// b's top half, from ⌊kBase^(2h) / (b's top h limbs)⌋ by schoolbook for h below
// kDivisionNewtonThreshold. Two products a step, of about 1.5 and 1 times its length: 2.5
// products as long as b·b in all.
Limbs Reciprocal(const Limbs& b, ComputeContext& context);

}  // namespace engine
