// A stand-in DivMod: schoolbook long division (Knuth's algorithm D) in base 10^9, minimal and slow.
#include "Division.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "ComputeContext.h"

namespace engine {

QuotientRemainder DivMod(const Limbs& a, const Limbs& b, ComputeContext& context) {
    assert(!b.empty() && b.back() != 0 && (a.empty() || a.back() != 0));
    if (Compare(a, b) < 0) return {{}, a};
    const std::size_t na = a.size(), nb = b.size();
    QuotientRemainder result;
    result.quotient.assign(na - nb + 1, 0);
    if (nb == 1) {
        result.remainder = FromSmall(DivSmall(result.quotient.data(), a.data(), na, b[0]));
        Trim(result.quotient);
        return result;
    }
    // Scaled so that the divisor's top limb is at least kBase / 2: each estimated quotient limb
    // is then at most two too large.
    const Limb d = kBase / (b.back() + 1);
    Limbs u(na + 1), v(nb);
    u[na] = MulSmall(u.data(), a.data(), na, d);
    MulSmall(v.data(), b.data(), nb, d);
    const std::uint64_t top = v[nb - 1], next = v[nb - 2];
    for (std::size_t j = na - nb + 1; j-- > 0;) {
        context.CheckCancelled();
        const std::uint64_t numerator = std::uint64_t{u[j + nb]} * kBase + u[j + nb - 1];
        std::uint64_t q = numerator / top, r = numerator % top;
        while (q >= kBase || q * next > r * kBase + u[j + nb - 2]) {
            --q;
            r += top;
            if (r >= kBase) break;
        }
        // u[j..j+nb] -= q·v, adding v back once when that goes below zero.
        std::uint64_t carry = 0;
        Limb borrow = 0;
        for (std::size_t i = 0; i < nb; ++i) {
            const std::uint64_t p = q * v[i] + carry;
            carry = p / kBase;
            const Limb subtrahend = static_cast<Limb>(p % kBase) + borrow;
            borrow = u[i + j] < subtrahend;
            u[i + j] = borrow ? u[i + j] + kBase - subtrahend : u[i + j] - subtrahend;
        }
        const std::uint64_t subtrahend = carry + borrow;
        if (u[j + nb] < subtrahend) {
            u[j + nb] = static_cast<Limb>(u[j + nb] + kBase - subtrahend);
            --q;
            const Limb back = AddN(u.data() + j, u.data() + j, v.data(), nb);
            u[j + nb] = (u[j + nb] + back) % kBase;  // the borrow above cancels
        } else {
            u[j + nb] = static_cast<Limb>(u[j + nb] - subtrahend);
        }
        result.quotient[j] = static_cast<Limb>(q);
        context.AddWork(static_cast<double>(nb));
    }
    u.resize(nb);
    DivSmall(u.data(), u.data(), nb, d);
    Trim(u);
    Trim(result.quotient);
    result.remainder = std::move(u);
    return result;
}

double DivisionWork(std::size_t na, std::size_t nb) {
    return na < nb ? 0 : static_cast<double>(na - nb + 1) * static_cast<double>(nb);
}

double DivisionPeakBytes(std::size_t na, std::size_t nb) {
    // The scaled dividend and divisor, the quotient and the remainder.
    const double quotient = static_cast<double>(na - std::min(na, nb)) + 1;
    return 4.0 * (static_cast<double>(na) + 1 + 2 * static_cast<double>(nb) + quotient);
}

}  // namespace engine
