// Signs over the natural numbers' add, subtract, multiply and divide.
#include "Integer.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "ComputeContext.h"
#include "DecimalText.h"
#include "Division.h"
#include "Multiply.h"

namespace engine {

namespace {

// a + (negateB ? -b : b).
Integer AddSigned(const Integer& a, const Integer& b, bool negateB, ComputeContext& context) {
    // Subtraction becomes addition by flipping b's sign here, without copying b. A zero b may
    // count as negative for the moment, but its empty magnitude changes nothing and MakeInteger
    // drops the sign from a zero result.
    const bool bNegative = b.negative != negateB;
    // The longer magnitude is the one ShiftedSum copies, so the limb additions run over the
    // shorter one; the sum is the same either way round.
    const bool aLonger = a.magnitude.size() >= b.magnitude.size();
    if (a.negative == bNegative)
        return MakeInteger(a.negative, aLonger ? ShiftedSum(a.magnitude, 0, b.magnitude, false, context)
                                               : ShiftedSum(b.magnitude, 0, a.magnitude, false, context));
    // With opposite signs the smaller magnitude must be taken from the larger, as ShiftedSum
    // asserts that no borrow is left over. The larger one gives the sign: 3 + (-5) becomes -(5 -
    // 3) = -2.
    if (engine::Compare(a.magnitude, b.magnitude) >= 0)
        return MakeInteger(a.negative, ShiftedSum(a.magnitude, 0, b.magnitude, true, context));
    return MakeInteger(bNegative, ShiftedSum(b.magnitude, 0, a.magnitude, true, context));
}

}  // namespace

Integer MakeInteger(bool negative, Limbs magnitude) {
    // Trimming comes first because only a trimmed magnitude is empty exactly when it is zero.
    // Compare depends on this: it decides on differing signs before it looks at magnitudes.
    Trim(magnitude);
    const bool isNegative = negative && !magnitude.empty();
    return {isNegative, std::move(magnitude)};
}

std::uint64_t ToWord(const Integer& a) {
    assert(a.magnitude.size() <= 2);
    std::uint64_t x = 0;
    // Horner's rule from the top limb: {5, 2} gives 2·10^9 + 5.
    for (std::size_t i = a.magnitude.size(); i-- > 0;) x = x * kBase + a.magnitude[i];
    return x;
}

Integer Negate(Integer a) {
    a.negative = !a.negative && !a.magnitude.empty();
    return a;
}

Integer Abs(Integer a) {
    a.negative = false;
    return a;
}

int Compare(const Integer& a, const Integer& b) {
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    const int order = engine::Compare(a.magnitude, b.magnitude);
    // Of two negative values the one with the larger magnitude is smaller: -5 against -3 has order
    // 1 and returns -1.
    return a.negative ? -order : order;
}

Integer Add(const Integer& a, const Integer& b, ComputeContext& context) { return AddSigned(a, b, false, context); }

Integer Subtract(const Integer& a, const Integer& b, ComputeContext& context) {
    return AddSigned(a, b, true, context);
}

Integer Multiply(const Integer& a, const Integer& b, ComputeContext& context) {
    return MakeInteger(a.negative != b.negative, Multiply(a.magnitude, b.magnitude, context));
}

IntegerDivision DivideTruncating(const Integer& a, const Integer& b, ComputeContext& context) {
    assert(!b.IsZero());
    QuotientRemainder qr = DivMod(a.magnitude, b.magnitude, context);
    // For -7 / 2 the magnitudes give 3 and 1, hence -3 and -1, and 2·(-3) - 1 = -7.
    return {MakeInteger(a.negative != b.negative, std::move(qr.quotient)),
            MakeInteger(a.negative, std::move(qr.remainder))};
}

Integer QuotientTruncating(const Integer& a, const Integer& b, ComputeContext& context) {
    assert(!b.IsZero());
    return MakeInteger(a.negative != b.negative, Quotient(a.magnitude, b.magnitude, context));
}

std::string ToDecimal(const Integer& a, ComputeContext& context) {
    std::string text = a.negative ? "-" : "";
    AppendDecimal(text, a.magnitude, context);
    return text;
}

}  // namespace engine
