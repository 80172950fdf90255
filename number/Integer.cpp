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

// Progress units per limb of a sum or a difference, in the units of TransformWork.
constexpr double kLinearWork = 2;

// |a| + |b| or ||a| - |b|| with the sign the caller gives, a piece at a time between checks for a cancel.
Limbs AddMagnitudes(const Limbs& a, const Limbs& b, ComputeContext& context) {
    const Limbs& longer = a.size() >= b.size() ? a : b;
    const Limbs& shorter = a.size() >= b.size() ? b : a;
    Limbs r = CopyLimbs(longer.data(), longer.data() + longer.size(), context);
    r.push_back(0);
    Limb carry = 0;
    for (std::size_t at = 0; at < shorter.size(); at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t n = std::min(kCancelCheckInterval, shorter.size() - at);
        carry = AddN(r.data() + at, r.data() + at, shorter.data() + at, n) +
                AddCarry(r.data() + at, n, carry);
        context.AddWork(kLinearWork * static_cast<double>(n));
    }
    AddCarry(r.data() + shorter.size(), r.size() - shorter.size(), carry);
    Trim(r);
    return r;
}

// larger - smaller, for larger >= smaller.
Limbs SubtractMagnitudes(const Limbs& larger, const Limbs& smaller, ComputeContext& context) {
    Limbs r = CopyLimbs(larger.data(), larger.data() + larger.size(), context);
    Limb borrow = 0;
    for (std::size_t at = 0; at < smaller.size(); at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t n = std::min(kCancelCheckInterval, smaller.size() - at);
        borrow = SubN(r.data() + at, r.data() + at, smaller.data() + at, n) +
                 SubBorrow(r.data() + at, n, borrow);
        context.AddWork(kLinearWork * static_cast<double>(n));
    }
    SubBorrow(r.data() + smaller.size(), r.size() - smaller.size(), borrow);
    Trim(r);
    return r;
}

// a + (negateB ? -b : b).
Integer AddSigned(const Integer& a, const Integer& b, bool negateB, ComputeContext& context) {
    const bool bNegative = b.negative != negateB;
    if (a.negative == bNegative) return MakeInteger(a.negative, AddMagnitudes(a.magnitude, b.magnitude, context));
    const int order = engine::Compare(a.magnitude, b.magnitude);
    if (order >= 0) return MakeInteger(a.negative, SubtractMagnitudes(a.magnitude, b.magnitude, context));
    return MakeInteger(bNegative, SubtractMagnitudes(b.magnitude, a.magnitude, context));
}

}  // namespace

Integer MakeInteger(bool negative, Limbs magnitude) {
    Trim(magnitude);
    const bool isNegative = negative && !magnitude.empty();
    return {isNegative, std::move(magnitude)};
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
    return {MakeInteger(a.negative != b.negative, std::move(qr.quotient)),
            MakeInteger(a.negative, std::move(qr.remainder))};
}

std::string ToDecimal(const Integer& a, ComputeContext& context) {
    std::string text = a.negative ? "-" : "";
    AppendDecimal(text, a.magnitude, context);
    return text;
}

}  // namespace engine
