// The transforms: wide stages two to a pass over the whole array, the rest block by block in cache.
#include "Ntt.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "ComputeContext.h"
#include "NttKernels.h"
#include "Thresholds.h"

namespace engine {

void MakeTwiddles(const Modulus& m, std::size_t n, std::vector<std::uint32_t>& tw, ComputeContext& context) {
    assert(n >= 2 && (n & (n - 1)) == 0 && n <= (std::size_t{1} << m.maxLog));
    tw.resize(n);
    const std::size_t half = n / 2;
    const std::uint32_t w = m.ToMontgomery(m.Pow(m.root, (m.p - 1) / n));  // ω_n · R
    // Eight independent chains of powers, ω^(j+8) = ω^j · ω^8, keep the multiplier busy.
    std::uint32_t* powers = tw.data() + half;
    powers[0] = m.ToMontgomery(1);
    for (std::size_t j = 1; j < std::min<std::size_t>(half, 8); ++j) powers[j] = m.Mul(powers[j - 1], w);
    if (half > 8) {
        const std::uint32_t w8 = m.Mul(powers[7], w);
        for (std::size_t j = 8; j < half; ++j) {
            if (j % kCancelCheckInterval == 0) context.CheckCancelled();
            powers[j] = m.Mul(powers[j - 8], w8);
        }
    }
    // ω_{2h}^j = ω_{4h}^{2j}: each shorter stage takes every other factor of the next.
    for (std::size_t h = half / 2; h >= 1; h /= 2)
        for (std::size_t j = 0; j < h; ++j) tw[h + j] = tw[2 * h + 2 * j];
}

void InvertTwiddles(std::vector<std::uint32_t>& tw, const Modulus& m) {
    // ω^-j = ω^(2h-j) = -ω^(h-j): each stage's factors after the first, reversed and negated.
    for (std::size_t h = 2; 2 * h <= tw.size(); h *= 2) {
        for (std::size_t j = 1, k = h - 1; j < k; ++j, --k) {
            const std::uint32_t forward = tw[h + j];
            tw[h + j] = m.Sub(0, tw[h + k]);
            tw[h + k] = m.Sub(0, forward);
        }
        tw[h + h / 2] = m.Sub(0, tw[h + h / 2]);
    }
}

namespace {

// Runs body(begin, end) over [0, n) in pieces of `step`, on two threads when n is large.
template <class Body>
void ForPieces(ComputeContext& context, std::size_t n, std::size_t step, Body body) {
    if (n < kParallelNtt || n / step < 2) {
        body(std::size_t{0}, n);
        return;
    }
    const std::size_t middle = n / step / 2 * step;
    context.ParallelInvoke([&] { body(std::size_t{0}, middle); }, [&] { body(middle, n); });
}

// A pass wider than a block over groups of `group` values: whole groups to each
// thread or, when one group spans the array, halves of its `butterflies`; in
// pieces, checking for a cancel in between.
template <class Stage, class GroupPart>
void WidePass(ComputeContext& context, std::size_t n, std::size_t group, std::size_t butterflies, Stage stage,
              GroupPart groupPart) {
    if (n > group) {
        const std::size_t piece = std::max(group, kCancelCheckInterval);
        for (std::size_t at = 0; at < n; at += piece) {
            const std::size_t len = std::min(piece, n - at);
            ForPieces(context, len, group, [&](std::size_t b, std::size_t e) { stage(at + b, at + e); });
            context.CheckCancelled();
        }
    } else {
        const std::size_t piece = std::max(kNttBlock, kCancelCheckInterval / 4);
        for (std::size_t at = 0; at < butterflies; at += piece) {
            const std::size_t len = std::min(piece, butterflies - at);
            ForPieces(context, len, kNttBlock,
                      [&](std::size_t b, std::size_t e) { groupPart(at + b, at + e); });
            context.CheckCancelled();
        }
    }
}

// Every block of [begin, end) through its narrow stages, checking for a cancel between blocks.
template <class Blocks>
void BlockByBlock(ComputeContext& context, std::size_t begin, std::size_t end, std::size_t block,
                  Blocks blocks) {
    for (std::size_t s = begin; s < end; s += block) {
        blocks(s, s + block);
        context.CheckCancelled();
    }
}

}  // namespace

void ForwardNtt(std::uint32_t* a, std::size_t n, const Modulus& m, const std::uint32_t* tw,
                ComputeContext& context) {
    const NttKernels& k = context.Kernels();
    const std::size_t block = std::min(n, kNttBlock);
    const double pass = static_cast<double>(n);  // work of one stage over the array
    std::size_t h = n / 2;
    // Wide stages, two per pass over the array while two are left.
    for (; h > block; h /= 4) {
        WidePass(
            context, n, 2 * h, h / 2,
            [&](std::size_t b, std::size_t e) { k.forwardStages2(a, b, e, h, m, tw); },
            [&](std::size_t b, std::size_t e) { k.forwardGroupPart2(a, h, b, e, m, tw); });
        context.CheckCancelled();
        context.AddWork(2 * pass);
    }
    if (2 * h > block) {
        WidePass(
            context, n, 2 * h, h, [&](std::size_t b, std::size_t e) { k.forwardStage(a, b, e, h, m, tw); },
            [&](std::size_t b, std::size_t e) { k.forwardGroupPart(a, h, b, e, m, tw); });
        context.CheckCancelled();
        context.AddWork(pass);
    }
    ForPieces(context, n, block, [&](std::size_t b, std::size_t e) {
        BlockByBlock(context, b, e, block,
                     [&](std::size_t s, std::size_t t) { k.forwardBlocks(a, s, t, block, m, tw); });
    });
    context.AddWork(pass * std::bit_width(block - 1));
}

void InverseNtt(std::uint32_t* a, std::size_t n, const Modulus& m, const std::uint32_t* itw,
                ComputeContext& context) {
    const NttKernels& k = context.Kernels();
    const std::size_t block = std::min(n, kNttBlock);
    const double pass = static_cast<double>(n);
    ForPieces(context, n, block, [&](std::size_t b, std::size_t e) {
        BlockByBlock(context, b, e, block,
                     [&](std::size_t s, std::size_t t) { k.inverseBlocks(a, s, t, block, m, itw); });
    });
    context.AddWork(pass * std::bit_width(block - 1));
    std::size_t h = block;
    // An odd number of wide stages: the first alone, then two per pass.
    if (h < n && std::countr_zero(n / h) % 2 == 1) {
        WidePass(
            context, n, 2 * h, h, [&](std::size_t b, std::size_t e) { k.inverseStage(a, b, e, h, m, itw); },
            [&](std::size_t b, std::size_t e) { k.inverseGroupPart(a, h, b, e, m, itw); });
        context.CheckCancelled();
        context.AddWork(pass);
        h *= 2;
    }
    for (; h < n; h *= 4) {
        WidePass(
            context, n, 4 * h, h,
            [&](std::size_t b, std::size_t e) { k.inverseStages2(a, b, e, 2 * h, m, itw); },
            [&](std::size_t b, std::size_t e) { k.inverseGroupPart2(a, 2 * h, b, e, m, itw); });
        context.CheckCancelled();
        context.AddWork(2 * pass);
    }
}

}  // namespace engine
