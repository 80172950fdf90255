// The transforms' inner loops in portable C++, and the choice between them and the vector build.
#include <atomic>

#include "NttKernels.h"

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

void Pointwise(std::uint32_t* x, const std::uint32_t* y, std::size_t n, const Modulus& m) {
    for (std::size_t i = 0; i < n; ++i) x[i] = m.Mul(x[i], y[i]);
}

const NttKernels kPlain{ForwardStage,     InverseStage,     ForwardBlocks, InverseBlocks,
                        ForwardGroupPart, InverseGroupPart, Pointwise};

std::atomic<bool> useVector{true};

}  // namespace

const NttKernels& PlainNttKernels() { return kPlain; }

#ifndef LONGINT_AVX2_KERNELS  // no vector build on this platform
const NttKernels* Avx2NttKernels() { return nullptr; }
#endif

const NttKernels& ActiveNttKernels() {
    static const NttKernels* const vector = Avx2NttKernels();
    return useVector && vector ? *vector : kPlain;
}

void UseVectorNttKernels(bool use) { useVector = use; }
