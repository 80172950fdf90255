// a·b = z2·B^2h + ((a0 + a1)(b0 + b1) - z0 - z2)·B^h + z0, with z0 = a0·b0 and z2 = a1·b1.
#include "Karatsuba.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "Multiply.h"

namespace engine {

namespace {

// s[0..h] = x[0..h) + x[h..n), h >= n - h.
void SumHalves(const Limb* x, std::size_t n, std::size_t h, Limb* s) {
    std::copy(x, x + h, s);
    const Limb carry = AddN(s, s, x + h, n - h);
    s[h] = AddCarry(s + (n - h), h - (n - h), carry);
}

}  // namespace

void KaratsubaMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                       ComputeContext& context) {
    assert(na >= nb && nb >= 1);
    const std::size_t h = (na + 1) / 2;
    if (nb <= h) {
        MultiplyInSlices(a, na, b, nb, nb, r, context);
        return;
    }
    const std::size_t la = na - h, lb = nb - h;          // lengths of a1 and b1
    Multiply(a, h, b, h, r, context);                    // z0 in r[0..2h)
    Multiply(a + h, la, b + h, lb, r + 2 * h, context);  // z2 in r[2h..na+nb)

    std::vector<Limb> sa(h + 1), sb(h + 1), z1(2 * h + 2);
    SumHalves(a, na, h, sa.data());
    SumHalves(b, nb, h, sb.data());
    Multiply(sa.data(), h + 1, sb.data(), h + 1, z1.data(), context);
    // z1 -= z0 + z2; the difference is a0·b1 + a1·b0 >= 0.
    Limb borrow = SubN(z1.data(), z1.data(), r, 2 * h);
    SubBorrow(z1.data() + 2 * h, 2, borrow);
    borrow = SubN(z1.data(), z1.data(), r + 2 * h, la + lb);
    SubBorrow(z1.data() + la + lb, 2 * h + 2 - la - lb, borrow);

    std::size_t len = z1.size();
    while (len > 0 && z1[len - 1] == 0) --len;
    const Limb carry = AddN(r + h, r + h, z1.data(), len);
    AddCarry(r + h + len, na + nb - h - len, carry);
}

}  // namespace engine
