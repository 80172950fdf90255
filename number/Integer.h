// Signed integers over the limb engine: a sign and a magnitude; division truncates toward zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Limbs.h"

namespace engine {

class ComputeContext;

// Normal form: the magnitude is trimmed, and zero is never negative.
struct Integer {
    bool negative = false;
    Limbs magnitude;

    bool IsZero() const { return magnitude.empty(); }
};

Integer MakeInteger(bool negative, Limbs magnitude);  // normalises
// |a| as a machine word, for |a| of at most two limbs (below 10^18).
std::uint64_t ToWord(const Integer& a);
Integer Negate(Integer a);
Integer Abs(Integer a);
// Sign of a - b.
int Compare(const Integer& a, const Integer& b);

Integer Add(const Integer& a, const Integer& b, ComputeContext& context);
Integer Subtract(const Integer& a, const Integer& b, ComputeContext& context);
Integer Multiply(const Integer& a, const Integer& b, ComputeContext& context);

// a = q·b + r with q truncated toward zero, so r has a's sign and |r| < |b|; b not zero.
struct IntegerDivision {
    Integer quotient;
    Integer remainder;
};
IntegerDivision DivideTruncating(const Integer& a, const Integer& b, ComputeContext& context);
// Its quotient alone (Quotient: a long division's last block without its remainder, mostly).
Integer QuotientTruncating(const Integer& a, const Integer& b, ComputeContext& context);

// The decimal text: a '-' before a negative value's digits; "0" for zero.
std::string ToDecimal(const Integer& a, ComputeContext& context);

}  // namespace engine
