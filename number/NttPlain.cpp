// The transforms' inner loops in portable C++, and the choice between them and the vector build.
#include "NttKernels.h"

namespace engine {

namespace {

void ForwardButterflies(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t begin,
                        std::size_t end, const Modulus& m) {
    for (std::size_t j = begin; j < end; ++j) {
        const std::uint32_t u = x[j], v = y[j];
        x[j] = m.Add(u, v);
        y[j] = m.Mul(m.Sub(u, v), w[j]);
    }
}

void InverseButterflies(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t begin,
                        std::size_t end, const Modulus& m) {
    for (std::size_t j = begin; j < end; ++j) {
        const std::uint32_t u = x[j], t = m.Mul(y[j], w[j]);
        x[j] = m.Add(u, t);
        y[j] = m.Sub(u, t);
    }
}

void ForwardStage(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h, const Modulus& m,
                  const std::uint32_t* tw) {
    for (std::size_t s = begin; s < end; s += 2 * h) ForwardButterflies(a + s, a + s + h, tw + h, 0, h, m);
}

void InverseStage(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h, const Modulus& m,
                  const std::uint32_t* itw) {
    for (std::size_t s = begin; s < end; s += 2 * h) InverseButterflies(a + s, a + s + h, itw + h, 0, h, m);
}

// Spans h and q = h/2 on the four values j, j + q, j + h, j + h + q of the group at x, for j in [begin, end).
void ForwardRadix4(std::uint32_t* x, std::size_t h, std::size_t begin, std::size_t end, const Modulus& m,
                   const std::uint32_t* tw) {
    const std::size_t q = h / 2;
    for (std::size_t j = begin; j < end; ++j) {
        const std::uint32_t x0 = x[j], x1 = x[j + q], x2 = x[j + h], x3 = x[j + h + q];
        const std::uint32_t y0 = m.Add(x0, x2), y2 = m.Mul(m.Sub(x0, x2), tw[h + j]);
        const std::uint32_t y1 = m.Add(x1, x3), y3 = m.Mul(m.Sub(x1, x3), tw[h + j + q]);
        x[j] = m.Add(y0, y1);
        x[j + q] = m.Mul(m.Sub(y0, y1), tw[q + j]);
        x[j + h] = m.Add(y2, y3);
        x[j + h + q] = m.Mul(m.Sub(y2, y3), tw[q + j]);
    }
}

// Spans q = h/2 and then h on the same four values.
void InverseRadix4(std::uint32_t* x, std::size_t h, std::size_t begin, std::size_t end, const Modulus& m,
                   const std::uint32_t* itw) {
    const std::size_t q = h / 2;
    for (std::size_t j = begin; j < end; ++j) {
        const std::uint32_t t1 = m.Mul(x[j + q], itw[q + j]), t3 = m.Mul(x[j + h + q], itw[q + j]);
        const std::uint32_t y0 = m.Add(x[j], t1), y1 = m.Sub(x[j], t1);
        const std::uint32_t y2 = m.Add(x[j + h], t3), y3 = m.Sub(x[j + h], t3);
        const std::uint32_t t2 = m.Mul(y2, itw[h + j]), u3 = m.Mul(y3, itw[h + j + q]);
        x[j] = m.Add(y0, t2);
        x[j + h] = m.Sub(y0, t2);
        x[j + q] = m.Add(y1, u3);
        x[j + h + q] = m.Sub(y1, u3);
    }
}

void ForwardStages2(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h, const Modulus& m,
                    const std::uint32_t* tw) {
    for (std::size_t s = begin; s < end; s += 2 * h) ForwardRadix4(a + s, h, 0, h / 2, m, tw);
}

void InverseStages2(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h, const Modulus& m,
                    const std::uint32_t* itw) {
    for (std::size_t s = begin; s < end; s += 2 * h) InverseRadix4(a + s, h, 0, h / 2, m, itw);
}

void ForwardBlocks(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block, const Modulus& m,
                   const std::uint32_t* tw) {
    for (std::size_t s = begin; s < end; s += block)
        for (std::size_t h = block / 2; h >= 1; h /= 2) ForwardStage(a, s, s + block, h, m, tw);
}

void InverseBlocks(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block, const Modulus& m,
                   const std::uint32_t* itw) {
    for (std::size_t s = begin; s < end; s += block)
        for (std::size_t h = 1; 2 * h <= block; h *= 2) InverseStage(a, s, s + block, h, m, itw);
}

void ForwardGroupPart(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end, const Modulus& m,
                      const std::uint32_t* tw) {
    ForwardButterflies(a, a + h, tw + h, begin, end, m);
}

void InverseGroupPart(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end, const Modulus& m,
                      const std::uint32_t* itw) {
    InverseButterflies(a, a + h, itw + h, begin, end, m);
}

void ForwardGroupPart2(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end, const Modulus& m,
                       const std::uint32_t* tw) {
    ForwardRadix4(a, h, begin, end, m, tw);
}

void InverseGroupPart2(std::uint32_t* a, std::size_t h, std::size_t begin, std::size_t end, const Modulus& m,
                       const std::uint32_t* itw) {
    InverseRadix4(a, h, begin, end, m, itw);
}

void Pointwise(std::uint32_t* x, const std::uint32_t* y, std::size_t n, const Modulus& m) {
    for (std::size_t i = 0; i < n; ++i) x[i] = m.Mul(x[i], y[i]);
}

void Garner(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t n, const GarnerFactors& f) {
    const Modulus &m1 = kPrime1, &m2 = kPrime2, &m3 = kPrime3;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t y1 = m1.Mul(x1[i], f.unscale1);
        const std::uint32_t y2 = m2.Mul(m2.Sub(m2.Mul(x2[i], f.unscale2), y1 % m2.p), f.invP1ModP2);
        const std::uint32_t t3 = m3.Sub(m3.Mul(x3[i], f.unscale3), y1 % m3.p);
        x1[i] = y1;
        x2[i] = y2;
        x3[i] = m3.Mul(m3.Sub(t3, m3.Mul(y2, f.p1ModP3)), f.invP1P2ModP3);
    }
}

const NttKernels kPlain{ForwardStage,      InverseStage,      ForwardStages2,   InverseStages2,
                        ForwardBlocks,     InverseBlocks,     ForwardGroupPart, InverseGroupPart,
                        ForwardGroupPart2, InverseGroupPart2, Pointwise,        Garner};

}  // namespace

const NttKernels& PlainNttKernels() { return kPlain; }

#ifndef LONGINT_AVX2_KERNELS  // no vector build on this platform
const NttKernels* Avx2NttKernels() { return nullptr; }
#endif

const NttKernels* VectorNttKernels() { return Avx2NttKernels(); }

}  // namespace engine
