// The transforms' inner loops in portable C++: the reference for the vector build.
#include <cassert>

#include "NttKernels.h"

namespace engine {

namespace {

void ForwardRadix2(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t count,
                   const Modulus& m) {
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t u = x[j], v = y[j];
        x[j] = m.Add(u, v);
        y[j] = m.Mul(m.Sub(u, v), w[j]);
    }
}

void InverseRadix2(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t count,
                   const Modulus& m) {
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t u = x[j], t = m.Mul(y[j], w[j]);
        x[j] = m.Add(u, t);
        y[j] = m.Sub(u, t);
    }
}

void ForwardRadix4(std::uint32_t* x, std::size_t h, std::size_t count, const std::uint32_t* wh,
                   const std::uint32_t* whq, const std::uint32_t* wq, const Modulus& m) {
    const std::size_t q = h / 2;
    assert(count <= q);
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t x0 = x[j], x1 = x[j + q], x2 = x[j + h], x3 = x[j + h + q];
        const std::uint32_t y0 = m.Add(x0, x2), y2 = m.Mul(m.Sub(x0, x2), wh[j]);
        const std::uint32_t y1 = m.Add(x1, x3), y3 = m.Mul(m.Sub(x1, x3), whq[j]);
        x[j] = m.Add(y0, y1);
        x[j + q] = m.Mul(m.Sub(y0, y1), wq[j]);
        x[j + h] = m.Add(y2, y3);
        x[j + h + q] = m.Mul(m.Sub(y2, y3), wq[j]);
    }
}

void InverseRadix4(std::uint32_t* x, std::size_t h, std::size_t count, const std::uint32_t* wh,
                   const std::uint32_t* whq, const std::uint32_t* wq, const Modulus& m) {
    const std::size_t q = h / 2;
    assert(count <= q);
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t t1 = m.Mul(x[j + q], wq[j]), t3 = m.Mul(x[j + h + q], wq[j]);
        const std::uint32_t y0 = m.Add(x[j], t1), y1 = m.Sub(x[j], t1);
        const std::uint32_t y2 = m.Add(x[j + h], t3), y3 = m.Sub(x[j + h], t3);
        const std::uint32_t t2 = m.Mul(y2, wh[j]), u3 = m.Mul(y3, whq[j]);
        x[j] = m.Add(y0, t2);
        x[j + h] = m.Sub(y0, t2);
        x[j + q] = m.Add(y1, u3);
        x[j + h + q] = m.Sub(y1, u3);
    }
}

// With ω3² = -1 - ω3: x0 + ω3·x1 + ω3²·x2 = (x0 - x2) + d and x0 + ω3²·x1 + ω3·x2 = (x0 - x1) - d,
// d = ω3·(x1 - x2): one multiplication for the pair.
void ForwardRadix3(std::uint32_t* x0, std::uint32_t* x1, std::uint32_t* x2, std::size_t count,
                   const std::uint32_t* w1, const std::uint32_t* w2, std::uint32_t omega3, const Modulus& m) {
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t a = x0[j], b = x1[j], c = x2[j];
        const std::uint32_t d = m.Mul(m.Sub(b, c), omega3);
        x0[j] = m.Add(m.Add(a, b), c);
        x1[j] = m.Mul(m.Add(m.Sub(a, c), d), w1[j]);
        x2[j] = m.Mul(m.Sub(m.Sub(a, b), d), w2[j]);
    }
}

void InverseRadix3(std::uint32_t* x0, std::uint32_t* x1, std::uint32_t* x2, std::size_t count,
                   const std::uint32_t* w1, const std::uint32_t* w2, std::uint32_t omega3, const Modulus& m) {
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t a = x0[j], b = m.Mul(x1[j], w1[j]), c = m.Mul(x2[j], w2[j]);
        const std::uint32_t d = m.Mul(m.Sub(b, c), omega3);
        x0[j] = m.Add(m.Add(a, b), c);
        x1[j] = m.Add(m.Sub(a, c), d);
        x2[j] = m.Sub(m.Sub(a, b), d);
    }
}

void ForwardBlocks(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block, const Modulus& m,
                   const std::uint32_t* tw) {
    assert(block >= 2 && (block & (block - 1)) == 0 && (end - begin) % block == 0);
    for (std::size_t s = begin; s < end; s += block)
        for (std::size_t h = block / 2; h >= 1; h /= 2)
            for (std::size_t g = s; g < s + block; g += 2 * h) ForwardRadix2(a + g, a + g + h, tw + h, h, m);
}

void InverseBlocks(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block, const Modulus& m,
                   const std::uint32_t* itw) {
    assert(block >= 2 && (block & (block - 1)) == 0 && (end - begin) % block == 0);
    for (std::size_t s = begin; s < end; s += block)
        for (std::size_t h = 1; 2 * h <= block; h *= 2)
            for (std::size_t g = s; g < s + block; g += 2 * h) InverseRadix2(a + g, a + g + h, itw + h, h, m);
}

void Pointwise(std::uint32_t* x, const std::uint32_t* y, std::size_t n, const Modulus& m) {
    for (std::size_t i = 0; i < n; ++i) x[i] = m.Mul(x[i], y[i]);
}

void Scale(std::uint32_t* x, const std::uint32_t* y, std::size_t n, std::uint32_t c, const Modulus& m) {
    for (std::size_t i = 0; i < n; ++i) x[i] = m.Mul(y[i], c);
}

void Garner(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t n, const GarnerFactors& f) {
    const Modulus &m1 = f.primes->m1, &m2 = f.primes->m2, &m3 = f.primes->m3;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t y1 = m1.Mul(x1[i], f.unscale1);
        const std::uint32_t y2 = m2.Mul(m2.Sub(m2.Mul(x2[i], f.unscale2), y1 % m2.p), f.invP1ModP2);
        const std::uint32_t t3 = m3.Sub(m3.Mul(x3[i], f.unscale3), y1 % m3.p);
        x1[i] = y1;
        x2[i] = y2;
        x3[i] = m3.Mul(m3.Sub(t3, m3.Mul(y2 % m3.p, f.p1ModP3)), f.invP1P2ModP3);
    }
}

const NttKernels kPlain{ForwardRadix2, InverseRadix2, ForwardRadix4, InverseRadix4,
                        ForwardRadix3, InverseRadix3, ForwardBlocks, InverseBlocks,
                        Pointwise,     Scale,         Garner};

}  // namespace

const NttKernels& PlainNttKernels() { return kPlain; }

#ifndef LONGINT_AVX2_KERNELS  // no vector build on this platform
const NttKernels* Avx2NttKernels() { return nullptr; }
#endif

const NttKernels* VectorNttKernels() { return Avx2NttKernels(); }

}  // namespace engine
