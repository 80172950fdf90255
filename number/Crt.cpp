// Garner's mixed-radix reconstruction, c = y1 + p1·y2 + p1·p2·y3, written in base 10^9 as it goes.
#include "Crt.h"

#include <cassert>

#include "ModArith.h"

namespace {

constexpr Modulus m1 = kPrime1, m2 = kPrime2, m3 = kPrime3;
// Montgomery forms of p1^-1 mod p2, p1 mod p3 and (p1·p2)^-1 mod p3.
constexpr std::uint32_t kInvP1ModP2 = m2.ToMontgomery(m2.Inverse(m1.p % m2.p));
constexpr std::uint32_t kP1ModP3 = m3.ToMontgomery(m1.p % m3.p);
constexpr std::uint32_t kInvP1P2ModP3 = m3.ToMontgomery(
    m3.Inverse(static_cast<std::uint32_t>(std::uint64_t{m1.p % m3.p} * (m2.p % m3.p) % m3.p)));
// p1 and p1·p2 in base 10^9.
constexpr std::uint64_t kP1P2 = std::uint64_t{m1.p} * m2.p;
constexpr std::uint64_t kP1Low = m1.p % kBase, kP1High = m1.p / kBase;
constexpr std::uint64_t kP1P2Low = kP1P2 % kBase, kP1P2High = kP1P2 / kBase;
static_assert(kP1P2High < kBase);

// R^2/n mod p: turns n·c·R^-1 into c with one Montgomery multiplication.
std::uint32_t Unscale(const Modulus& m, std::size_t n) {
    return m.ToMontgomery(m.ToMontgomery(m.Inverse(static_cast<std::uint32_t>(n % m.p))));
}

}  // namespace

void CrtToLimbs(const std::uint32_t* x1, const std::uint32_t* x2, const std::uint32_t* x3, std::size_t count,
                std::size_t n, Limb* r, std::size_t len) {
    assert(count <= len);
    const std::uint32_t s1 = Unscale(m1, n), s2 = Unscale(m2, n), s3 = Unscale(m3, n);
    // pending[0] waits to be added at position i, pending[1] at i + 1.
    std::uint64_t pending0 = 0, pending1 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t y1 = m1.Mul(x1[i], s1);
        const std::uint32_t y2 = m2.Mul(m2.Sub(m2.Mul(x2[i], s2), y1 % m2.p), kInvP1ModP2);
        const std::uint32_t t3 = m3.Sub(m3.Mul(x3[i], s3), y1 % m3.p);
        const std::uint32_t y3 = m3.Mul(m3.Sub(t3, m3.Mul(y2, kP1ModP3)), kInvP1P2ModP3);

        // c = l0 + l1·B + l2·B^2, each below 2^62 before its carry is taken.
        std::uint64_t acc = y1 + kP1Low * y2 + kP1P2Low * y3 + pending0;
        r[i] = static_cast<Limb>(acc % kBase);
        acc = acc / kBase + kP1High * y2 + kP1P2High * y3 + pending1;
        pending0 = acc % kBase;
        pending1 = acc / kBase;
    }
    for (std::size_t i = count; i < len; ++i) {
        r[i] = static_cast<Limb>(pending0 % kBase);
        pending0 = pending0 / kBase + pending1;
        pending1 = 0;
    }
    assert(pending0 == 0 && pending1 == 0);
}
