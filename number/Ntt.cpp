// The transforms, for both kinds of prime: the stages of spans past a block two to a pass, their twiddles made
// piece by piece; the rest block by block.
#include "Ntt.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <vector>

#include "ComputeContext.h"
#include "NttKernels.h"
#include "Thresholds.h"
#include "TransformScratch.h"
#include "WorkWeights.h"

namespace engine {

namespace {

constexpr std::size_t kChunk = kTwiddleChunk;
static_assert(kNttBlock >= 2 * kChunk && kNttBlock % kChunk == 0);

// w^e·R for w·R given.
template <class M, class Word = typename M::Word>
Word PowerR(const M& m, Word wR, std::size_t e) {
    Word result = m.ToMontgomery(1);
    for (; e > 0; e >>= 1, wR = m.Mul(wR, wR))
        if (e & 1) result = m.Mul(result, wR);
    return result;
}

// ω^(±1) for an n-th root of unity (n divides p - 1), in Montgomery form: ω = g^((p-1)/n) for the
// primitive root g, ω^-1 = g^((p-1) - (p-1)/n), by Montgomery products (the modulo of 128-bit
// products m.Pow takes made the three wide primes' tables for transforms of 2^17 take 2 ms).
template <class M, class Word = typename M::Word>
Word RootR(const M& m, std::size_t n, bool inverse) {
    const std::uint64_t e = (m.p - 1) / n;
    return PowerR(m, m.ToMontgomery(m.root), inverse ? m.p - 1 - e : e);
}

// out[j] = w^j·R for j < count, w·R given, by the kernels' scale loop: the powers known so far times
// w^len for len = 1, 2, 4, ..., products that do not wait on each other (a chain of products, each from
// the one before, took a tenth of a product of 20,000 limbs by transforms of 3·2^k, which make such a
// table on each call).
template <class M, class Word = typename M::Word>
void PowersByDoubling(const NttKernelsOf<M>& k, const M& m, Word wR, std::size_t count, Word* out) {
    out[0] = m.ToMontgomery(1);
    for (std::size_t len = 1; len < count; len *= 2, wR = m.Mul(wR, wR))
        k.scale(out + len, out, std::min(len, count - len), wR, m);
}

// The tables, their powers by doubling: independent products rather than a chain each waits on (the
// three wide primes' tables for transforms of 2^17 took 2.3 ms by the chain).
template <class M, class Word = typename M::Word>
void Grow(TwiddleTablesOf<Word>& t, const M& m, std::size_t longestSpan, bool inverse,
          const NttKernelsOf<M>& k) {
    if (t.fine.empty()) {
        t.fine.assign(kNttBlock, 0);
        for (std::size_t h = 1; h < kNttBlock; h *= 2)
            PowersByDoubling(k, m, RootR(m, 2 * h, inverse), h, t.fine.data() + h);
    }
    for (std::size_t h = kNttBlock << t.level.size(); h <= longestSpan; h *= 2) {
        std::vector<Word> level(kChunk);
        const Word w = RootR(m, 2 * h, inverse);
        PowersByDoubling(k, m, w, kChunk, level.data());
        t.step.push_back(m.Mul(level.back(), w));
        t.level.push_back(std::move(level));
    }
}

// The tables of span h >= kNttBlock.
std::size_t LevelOf(std::size_t h) { return static_cast<std::size_t>(std::countr_zero(h / kNttBlock)); }

// Runs body(begin, end, half) over [0, count), in two halves on two threads when the transform is long:
// half 0 is the first (or the whole, on one thread), half 1 the second.
template <class Body>
void Split(ComputeContext& context, std::size_t n, std::size_t count, Body body) {
    if (n < kParallelNtt || count < 2) {
        body(std::size_t{0}, count, 0);
        return;
    }
    const std::size_t middle = count / 2;
    context.ParallelInvoke([&] { body(std::size_t{0}, middle, 0); }, [&] { body(middle, count, 1); });
}

// The context's kept pieces for a pass (TransformScratch::PassPieces), taken on the thread that starts
// it: a half's 3·kChunk words at HalfPieces, and at SharedPieces kChunk words that both halves read.
template <class Word>
Word* PassPieces(ComputeContext& context) {
    static_assert(sizeof(Word) <= sizeof(std::uint64_t) && 7 * kChunk <= kPassPieceWords);
    return reinterpret_cast<Word*>(context.Scratch().PassPieces());
}
template <class Word>
Word* HalfPieces(Word* pieces, int half) {
    return pieces + 3 * kChunk * static_cast<std::size_t>(half);
}
template <class Word>
Word* SharedPieces(Word* pieces) {
    return pieces + 6 * kChunk;
}

// The progress units of one stage over one value: a value's limbs, the wide ones' at their weight.
template <class M>
double ValueWork(const M&) {
    return M::kLimbsPerValue == 1 ? 1.0 : M::kLimbsPerValue * Weights().wideStage;
}

// run(g0, g1, c0, c1, half) over groups [0, groups) and twiddle chunks [0, chunks) of a pass, shared
// between two threads by groups where there are two or more, else by chunks.
template <class Run>
void OverGroupsAndChunks(ComputeContext& context, std::size_t n, std::size_t groups, std::size_t chunks, Run run) {
    if (groups >= 2)
        Split(context, n, groups,
              [&](std::size_t g0, std::size_t g1, int half) { run(g0, g1, 0, chunks, half); });
    else
        Split(context, n, chunks, [&](std::size_t c0, std::size_t c1, int half) { run(0, 1, c0, c1, half); });
}

// Reports work in pieces and checks for a cancel between them.
class Meter {
public:
    explicit Meter(ComputeContext& context, double stages) : context_(context), stages_(stages) {}
    ~Meter() { context_.AddWork(stages_ * static_cast<double>(values_)); }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    void Done(std::size_t values) {
        values_ += values;
        if (values_ < kCancelCheckInterval) return;
        context_.AddWork(stages_ * static_cast<double>(values_));
        values_ = 0;
        context_.CheckCancelled();
    }

private:
    ComputeContext& context_;
    double stages_;
    std::size_t values_ = 0;
};

// Twiddle pieces ω_2h^(j)·R for j = c·kChunk + i, chunk by chunk from chunk c0 on.
template <class M, class Word = typename M::Word>
class Pieces {
public:
    Pieces(const M& m, const TwiddleTablesOf<Word>& t, std::size_t h, std::size_t c0, const NttKernelsOf<M>& k)
        : m_(m),
          k_(k),
          level_(t.level[LevelOf(h)].data()),
          step_(t.step[LevelOf(h)]),
          start_(PowerR(m, t.level[LevelOf(h)][1], c0 * kChunk)) {}
    // The next chunk's factors into w.
    void Next(Word* w) {
        k_.scale(w, level_, kChunk, start_, m_);
        start_ = m_.Mul(start_, step_);
    }

private:
    const M& m_;
    const NttKernelsOf<M>& k_;
    const Word* level_;
    Word step_, start_;
};

// Two stages, spans h and h/2 (forward) or h/2 and h (inverse), over the whole array of n.
template <class M, class Word = typename M::Word>
void Pass4(Word* a, std::size_t n, std::size_t h, const M& m, const TwiddleTablesOf<Word>& t,
           bool inverse, ComputeContext& context) {
    const NttKernelsOf<M>& k = context.KernelsFor(m);
    assert(h >= 2 * kChunk && n % (2 * h) == 0 && (h & (h - 1)) == 0);
    const std::size_t q = h / 2, groups = n / (2 * h), chunks = q / kChunk;
    const Word w4 = RootR(m, 4, inverse);  // ω_2h^q
    Word* const kept = PassPieces<Word>(context);  // off the stack, which may be 64 KiB in all
    auto run = [&](std::size_t g0, std::size_t g1, std::size_t c0, std::size_t c1, int half) {
        Word *wh = HalfPieces(kept, half), *whq = wh + kChunk, *wq = whq + kChunk;
        Pieces<M> pieces(m, t, h, c0, k);
        Meter meter(context, 2 * ValueWork(m));
        for (std::size_t c = c0; c < c1; ++c) {
            pieces.Next(wh);
            k.scale(whq, wh, kChunk, w4, m);
            std::copy(wh, wh + kChunk, wq);
            k.pointwise(wq, wh, kChunk, m);  // ω_h^j = (ω_2h^j)^2
            for (std::size_t g = g0; g < g1; ++g) {
                Word* x = a + g * 2 * h + c * kChunk;
                inverse ? k.inverseRadix4(x, h, kChunk, wh, whq, wq, m)
                        : k.forwardRadix4(x, h, kChunk, wh, whq, wq, m);
                meter.Done(4 * kChunk);
            }
        }
    };
    OverGroupsAndChunks(context, n, groups, chunks, run);
}

// One stage of span h over the whole array.
template <class M, class Word = typename M::Word>
void Pass2(Word* a, std::size_t n, std::size_t h, const M& m, const TwiddleTablesOf<Word>& t,
           bool inverse, ComputeContext& context) {
    const NttKernelsOf<M>& k = context.KernelsFor(m);
    assert(h >= kChunk && n % (2 * h) == 0 && (h & (h - 1)) == 0);
    const std::size_t groups = n / (2 * h), chunks = h / kChunk;
    Word* const kept = PassPieces<Word>(context);
    auto run = [&](std::size_t g0, std::size_t g1, std::size_t c0, std::size_t c1, int half) {
        Word* w = HalfPieces(kept, half);
        Pieces<M> pieces(m, t, h, c0, k);
        Meter meter(context, ValueWork(m));
        for (std::size_t c = c0; c < c1; ++c) {
            pieces.Next(w);
            for (std::size_t g = g0; g < g1; ++g) {
                Word* x = a + g * 2 * h + c * kChunk;
                inverse ? k.inverseRadix2(x, x + h, w, kChunk, m) : k.forwardRadix2(x, x + h, w, kChunk, m);
                meter.Done(2 * kChunk);
            }
        }
    };
    OverGroupsAndChunks(context, n, groups, chunks, run);
}

// The radix-3 step of a transform of length n = 3M, M >= kNttBlock.
template <class M, class Word = typename M::Word>
void Pass3(Word* a, std::size_t n, const M& m, bool inverse, ComputeContext& context) {
    const NttKernelsOf<M>& k = context.KernelsFor(m);
    assert(n % 3 == 0 && n / 3 % kChunk == 0);
    const std::size_t third = n / 3, chunks = third / kChunk;
    const Word w = RootR(m, n, inverse), omega3 = RootR(m, 3, inverse);
    Word* const kept = PassPieces<Word>(context);
    Word* const base = SharedPieces(kept);
    PowersByDoubling(k, m, w, kChunk, base);
    const Word step = m.Mul(base[kChunk - 1], w);
    Split(context, n, chunks, [&](std::size_t c0, std::size_t c1, int half) {
        Word *w1 = HalfPieces(kept, half), *w2 = w1 + kChunk;
        Word start = PowerR(m, w, c0 * kChunk);
        Meter meter(context, kRadix3Stages * ValueWork(m));
        for (std::size_t c = c0; c < c1; ++c) {
            k.scale(w1, base, kChunk, start, m);
            std::copy(w1, w1 + kChunk, w2);
            k.pointwise(w2, w1, kChunk, m);
            start = m.Mul(start, step);
            Word* x = a + c * kChunk;
            inverse ? k.inverseRadix3(x, x + third, x + 2 * third, kChunk, w1, w2, omega3, m)
                    : k.forwardRadix3(x, x + third, x + 2 * third, kChunk, w1, w2, omega3, m);
            meter.Done(3 * kChunk);
        }
    });
}

// Every block of the array through its stages inside the block.
template <class M, class Word = typename M::Word>
void Blocks(Word* a, std::size_t n, std::size_t block, const M& m, const TwiddleTablesOf<Word>& t,
            bool inverse, ComputeContext& context) {
    assert(n % block == 0 && block <= kNttBlock);
    const NttKernelsOf<M>& k = context.KernelsFor(m);
    Split(context, n, n / block, [&](std::size_t b0, std::size_t b1, int) {
        Meter meter(context, static_cast<double>(std::bit_width(block - 1)) * ValueWork(m));
        for (std::size_t b = b0; b < b1; ++b) {
            inverse ? k.inverseBlocks(a, b * block, (b + 1) * block, block, m, t.fine.data())
                    : k.forwardBlocks(a, b * block, (b + 1) * block, block, m, t.fine.data());
            meter.Done(block);
        }
    });
}

template <class M, class Word = typename M::Word>
void ForwardPowerOfTwo(Word* a, std::size_t n, const M& m, const TwiddleTablesOf<Word>& t,
                       ComputeContext& context) {
    const std::size_t block = std::min(n, kNttBlock);
    std::size_t h = n / 2;
    for (; h >= 2 * block; h /= 4) Pass4(a, n, h, m, t, false, context);
    if (h == block && n > block) Pass2(a, n, h, m, t, false, context);
    Blocks(a, n, block, m, t, false, context);
}

template <class M, class Word = typename M::Word>
void InversePowerOfTwo(Word* a, std::size_t n, const M& m, const TwiddleTablesOf<Word>& t,
                       ComputeContext& context) {
    const std::size_t block = std::min(n, kNttBlock);
    Blocks(a, n, block, m, t, true, context);
    std::size_t h = block;
    // An odd number of stages of spans past a block: the first alone, then two per pass.
    if (h < n && std::countr_zero(n / h) % 2 == 1) {
        Pass2(a, n, h, m, t, true, context);
        h *= 2;
    }
    for (; h < n; h *= 4) Pass4(a, n, 2 * h, m, t, true, context);
}

bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

template <class M, class Word = typename M::Word>
const PrimeTwiddlesOf<Word>& TwiddlesOf(std::vector<PrimeTwiddlesOf<Word>>& cache, const M& m, std::size_t n,
                                        const NttKernelsOf<M>& kernels) {
    auto it = std::find_if(cache.begin(), cache.end(), [&](const PrimeTwiddlesOf<Word>& t) { return t.p == m.p; });
    if (it == cache.end()) {
        cache.push_back({m.p, {}, {}});
        it = cache.end() - 1;
    }
    const std::size_t longestSpan = (IsPowerOfTwo(n) ? n : n / 3) / 2;
    Grow(it->forward, m, longestSpan, false, kernels);
    Grow(it->inverse, m, longestSpan, true, kernels);
    return *it;
}

const PrimeTwiddles& Twiddles(std::vector<PrimeTwiddles>& cache, const Modulus& m, std::size_t n,
                              const NttKernels& kernels) {
    return TwiddlesOf(cache, m, n, kernels);
}
const WidePrimeTwiddles& Twiddles(std::vector<WidePrimeTwiddles>& cache, const WideModulus& m, std::size_t n,
                                  const WideNttKernels& kernels) {
    return TwiddlesOf(cache, m, n, kernels);
}

namespace {

template <class M>
bool IsLength(std::size_t n, const M& m) {
    if (IsPowerOfTwo(n)) return n >= 2 && std::countr_zero(n) <= m.maxLog;
    return n % 3 == 0 && IsPowerOfTwo(n / 3) && n / 3 >= kNttBlock && m.three &&
           std::countr_zero(n / 3) <= m.maxLog;
}

template <class M, class Word = typename M::Word>
void Forward(Word* a, std::size_t n, const M& m, ComputeContext& context) {
    assert(a != nullptr && IsLength(n, m));
    const TwiddleTablesOf<Word>& t =
        Twiddles(context.Scratch().TwiddleCache(m), m, n, context.KernelsFor(m)).forward;
    if (IsPowerOfTwo(n)) return ForwardPowerOfTwo(a, n, m, t, context);
    const std::size_t third = n / 3;
    Pass3(a, n, m, false, context);
    for (int i = 0; i < 3; ++i) ForwardPowerOfTwo(a + i * third, third, m, t, context);
}

template <class M, class Word = typename M::Word>
void Inverse(Word* a, std::size_t n, const M& m, ComputeContext& context) {
    assert(a != nullptr && IsLength(n, m));
    const TwiddleTablesOf<Word>& t =
        Twiddles(context.Scratch().TwiddleCache(m), m, n, context.KernelsFor(m)).inverse;
    if (IsPowerOfTwo(n)) return InversePowerOfTwo(a, n, m, t, context);
    const std::size_t third = n / 3;
    for (int i = 0; i < 3; ++i) InversePowerOfTwo(a + i * third, third, m, t, context);
    Pass3(a, n, m, true, context);
}

}  // namespace

bool IsTransformLength(std::size_t n, const Modulus& m) { return IsLength(n, m); }
bool IsTransformLength(std::size_t n, const WideModulus& m) { return IsLength(n, m); }

void ForwardNtt(std::uint32_t* a, std::size_t n, const Modulus& m, ComputeContext& context) {
    Forward(a, n, m, context);
}
void ForwardNtt(std::uint64_t* a, std::size_t n, const WideModulus& m, ComputeContext& context) {
    Forward(a, n, m, context);
}
void InverseNtt(std::uint32_t* a, std::size_t n, const Modulus& m, ComputeContext& context) {
    Inverse(a, n, m, context);
}
void InverseNtt(std::uint64_t* a, std::size_t n, const WideModulus& m, ComputeContext& context) {
    Inverse(a, n, m, context);
}

}  // namespace engine
