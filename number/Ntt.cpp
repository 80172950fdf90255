// Radix-2 transforms: Gentleman–Sande forward, Cooley–Tukey inverse, stages blocked to stay in cache.
#include "Ntt.h"

#include <algorithm>
#include <cassert>

#include "Parallel.h"
#include "Thresholds.h"

std::vector<std::uint32_t> MakeTwiddles(const Modulus& m, std::size_t n) {
    assert(n >= 2 && (n & (n - 1)) == 0 && n <= (std::size_t{1} << m.maxLog));
    std::vector<std::uint32_t> tw(n);
    const std::size_t half = n / 2;
    const std::uint32_t w = m.ToMontgomery(m.Pow(m.root, (m.p - 1) / n));  // ω_n · R
    std::uint32_t power = m.ToMontgomery(1);
    for (std::size_t j = 0; j < half; ++j) {
        tw[half + j] = power;
        power = m.Mul(power, w);
    }
    // ω_{2h}^j = ω_{4h}^{2j}: each shorter stage takes every other factor of the next.
    for (std::size_t h = half / 2; h >= 1; h /= 2)
        for (std::size_t j = 0; j < h; ++j) tw[h + j] = tw[2 * h + 2 * j];
    return tw;
}

namespace {

// The butterfly loops come in a vectorised build for processors with AVX2 and a
// plain one, chosen once when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LONGINT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LONGINT_VECTOR_CLONES
#endif

// Forward butterflies j in [begin, end) of one group x | y of span h: twiddle after the difference.
[[gnu::always_inline]] inline void ForwardButterflies(std::uint32_t* x, std::uint32_t* y,
                                                      const std::uint32_t* w, std::size_t begin,
                                                      std::size_t end, const Modulus& m) {
    for (std::size_t j = begin; j < end; ++j) {
        const std::uint32_t u = x[j], v = y[j];
        x[j] = m.Add(u, v);
        y[j] = m.Mul(m.Sub(u, v), w[j]);
    }
}

// Inverse butterflies j in [begin, end), 1 <= begin: the twiddle ω^-j = -ω^(h-j) = -wr[-j]
// goes on before the butterfly, so the sum and difference trade places.
[[gnu::always_inline]] inline void InverseButterflies(std::uint32_t* x, std::uint32_t* y,
                                                      const std::uint32_t* wr, std::size_t begin,
                                                      std::size_t end, const Modulus& m) {
    for (std::size_t j = begin; j < end; ++j) {
        const std::uint32_t u = x[j], t = m.Mul(y[j], wr[-static_cast<std::ptrdiff_t>(j)]);
        x[j] = m.Sub(u, t);
        y[j] = m.Add(u, t);
    }
}

LONGINT_VECTOR_CLONES void ForwardStage(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h,
                                        const Modulus& m, const std::uint32_t* tw) {
    for (std::size_t s = begin; s < end; s += 2 * h) ForwardButterflies(a + s, a + s + h, tw + h, 0, h, m);
}

LONGINT_VECTOR_CLONES void InverseStage(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t h,
                                        const Modulus& m, const std::uint32_t* tw) {
    for (std::size_t s = begin; s < end; s += 2 * h) {
        std::uint32_t* x = a + s;
        std::uint32_t* y = x + h;
        const std::uint32_t u = x[0], v = y[0];
        x[0] = m.Add(u, v);
        y[0] = m.Sub(u, v);
        InverseButterflies(x, y, tw + 2 * h, 1, h, m);
    }
}

// Butterflies [begin, end) of the single group of a stage as wide as the array.
LONGINT_VECTOR_CLONES void ForwardGroupPart(std::uint32_t* a, std::size_t h, std::size_t begin,
                                            std::size_t end, const Modulus& m, const std::uint32_t* tw) {
    ForwardButterflies(a, a + h, tw + h, begin, end, m);
}

LONGINT_VECTOR_CLONES void InverseGroupPart(std::uint32_t* a, std::size_t h, std::size_t begin,
                                            std::size_t end, const Modulus& m, const std::uint32_t* tw) {
    if (begin == 0) {  // ω^0 = 1
        const std::uint32_t u = a[0], v = a[h];
        a[0] = m.Add(u, v);
        a[h] = m.Sub(u, v);
        begin = 1;
    }
    InverseButterflies(a, a + h, tw + 2 * h, begin, end, m);
}

// Runs body(begin, end) over [0, n) in pieces of `step`, on two threads when n is large.
template <class Body>
void ForPieces(std::size_t n, std::size_t step, Body body) {
    if (n < kParallelNtt || n / step < 2) {
        body(std::size_t{0}, n);
        return;
    }
    const std::size_t middle = n / step / 2 * step;
    ParallelInvoke([&] { body(std::size_t{0}, middle); }, [&] { body(middle, n); });
}

// One stage of span h over the whole array: whole groups to each thread, or, when
// there is a single group, halves of its butterflies.
template <class Stage, class Butterflies>
void WideStage(std::size_t n, std::size_t h, Stage stage, Butterflies butterflies) {
    if (n > 2 * h)
        ForPieces(n, 2 * h, [&](std::size_t b, std::size_t e) { stage(b, e); });
    else
        ForPieces(h, kNttBlock, [&](std::size_t b, std::size_t e) { butterflies(b, e); });
}

}  // namespace

void ForwardNtt(std::uint32_t* a, std::size_t n, const Modulus& m, const std::uint32_t* tw) {
    const std::size_t block = std::min(n, kNttBlock);
    std::size_t h = n / 2;
    for (; 2 * h > block; h /= 2)  // wide stages: each group spans more than a block
        WideStage(
            n, h, [&](std::size_t b, std::size_t e) { ForwardStage(a, b, e, h, m, tw); },
            [&](std::size_t b, std::size_t e) { ForwardGroupPart(a, h, b, e, m, tw); });
    // Narrow stages: all of them on one block before the next block.
    ForPieces(n, block, [&](std::size_t b, std::size_t e) {
        for (std::size_t s = b; s < e; s += block)
            for (std::size_t k = h; k >= 1; k /= 2) ForwardStage(a, s, s + block, k, m, tw);
    });
}

void InverseNtt(std::uint32_t* a, std::size_t n, const Modulus& m, const std::uint32_t* tw) {
    const std::size_t block = std::min(n, kNttBlock);
    ForPieces(n, block, [&](std::size_t b, std::size_t e) {
        for (std::size_t s = b; s < e; s += block)
            for (std::size_t k = 1; 2 * k <= block; k *= 2) InverseStage(a, s, s + block, k, m, tw);
    });
    for (std::size_t h = block; h < n; h *= 2)
        WideStage(
            n, h, [&](std::size_t b, std::size_t e) { InverseStage(a, b, e, h, m, tw); },
            [&](std::size_t b, std::size_t e) { InverseGroupPart(a, h, b, e, m, tw); });
}
