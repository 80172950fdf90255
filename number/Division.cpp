// Division of natural numbers in base 10^9 by schoolbook long division (Knuth's algorithm D).
#include "Division.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "ComputeContext.h"

namespace engine {

namespace {

// Progress units of one limb of a multiply-and-subtract, in the units of TransformWork.
constexpr double kRowWork = 2;

}  // namespace

double DivisionWork(std::size_t na, std::size_t nb) {
    if (na < nb || nb < 2) return 0;
    return kRowWork * static_cast<double>(na - nb + 1) * static_cast<double>(nb);
}

double DivisionPeakBytes(std::size_t na, std::size_t nb) {
    // The normalised dividend and divisor, the quotient and the remainder.
    return 4.0 * static_cast<double>(na + 1 + 2 * nb + (na >= nb ? na - nb + 1 : 0));
}

QuotientRemainder DivMod(const Limbs& a, const Limbs& b, ComputeContext& context) {
    assert(!b.empty() && b.back() != 0 && (a.empty() || a.back() != 0));
    if (Compare(a, b) < 0) return {{}, a};
    const std::size_t na = a.size(), nb = b.size();
    if (nb == 1) {
        Limbs q(na);
        Limb remainder = 0;
        for (std::size_t end = na; end > 0;) {
            context.CheckCancelled();
            const std::size_t begin = end > kCancelCheckInterval ? end - kCancelCheckInterval : 0;
            remainder = DivSmall(q.data() + begin, a.data() + begin, end - begin, b[0], remainder);
            end = begin;
        }
        Trim(q);
        return {q, FromSmall(remainder)};
    }

    // Normalised so that v's top limb is at least kBase/2: each estimate of a quotient
    // limb from the top two limbs is then at most two too large.
    const Limb d = kBase / (b.back() + 1);
    Limbs u(na + 1), v(nb);
    u[na] = MulSmall(u.data(), a.data(), na, d);
    MulSmall(v.data(), b.data(), nb, d);  // no carry out: d·b < kBase^nb
    const std::uint64_t top = v[nb - 1], second = v[nb - 2];

    Limbs q(na - nb + 1);
    std::size_t sinceCheck = 0;
    for (std::size_t j = na - nb + 1; j-- > 0;) {
        if ((sinceCheck += nb) >= kCancelCheckInterval) {
            context.CheckCancelled();
            context.AddWork(kRowWork * static_cast<double>(sinceCheck));
            sinceCheck = 0;
        }
        Limb* w = u.data() + j;  // the window u[j..j+nb]
        const std::uint64_t numerator = std::uint64_t{w[nb]} * kBase + w[nb - 1];
        std::uint64_t qhat = numerator / top, rhat = numerator % top;
        while (qhat >= kBase || qhat * second > rhat * kBase + w[nb - 2]) {
            --qhat;
            rhat += top;
            if (rhat >= kBase) break;
        }
        // w -= qhat·v
        std::uint64_t carry = 0;
        Limb borrow = 0;
        for (std::size_t i = 0; i < nb; ++i) {
            const std::uint64_t p = qhat * v[i] + carry;
            carry = p / kBase;
            const Limb subtrahend = static_cast<Limb>(p % kBase) + borrow;
            borrow = w[i] < subtrahend;
            w[i] = borrow ? w[i] + kBase - subtrahend : w[i] - subtrahend;
        }
        const std::uint64_t subtrahend = carry + borrow;
        if (w[nb] >= subtrahend) {
            w[nb] = static_cast<Limb>(w[nb] - subtrahend);
        } else {  // qhat was one too large: add v back
            w[nb] = static_cast<Limb>(w[nb] + kBase - subtrahend);
            --qhat;
            const Limb back = AddN(w, w, v.data(), nb);
            w[nb] = (w[nb] + back) % kBase;
        }
        q[j] = static_cast<Limb>(qhat);
    }
    context.AddWork(kRowWork * static_cast<double>(sinceCheck));

    Limbs r(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(nb));
    DivSmall(r.data(), r.data(), nb, d);
    Trim(q);
    Trim(r);
    return {q, r};
}

}  // namespace engine
