// The memory the transforms reuse from product to product: twiddle tables and one arena of residues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Ntt.h"

namespace engine {

struct TransformScratch {
    std::vector<PrimeTwiddles> twiddles;  // a few hundred kilobytes per prime, kept
    std::vector<WidePrimeTwiddles> wideTwiddles;

    std::vector<PrimeTwiddles>& TwiddleCache(const Modulus&) { return twiddles; }
    std::vector<WidePrimeTwiddles>& TwiddleCache(const WideModulus&) { return wideTwiddles; }

    // The residues of a product (see Convolution.h), grown to the largest product met; the
    // wide transforms take it as 64-bit words (new[] aligns it for them).
    std::unique_ptr<std::uint32_t[]> arena;
    std::size_t arenaWords = 0;

    // At least `words` words of arena; what it held is lost when it grows.
    std::uint32_t* Arena(std::size_t words) {
        if (words > arenaWords) {
            arena.reset();  // the old arena goes before the new one comes
            arena.reset(new std::uint32_t[words]);
            arenaWords = words;
        }
        return arena.get();
    }
};

}  // namespace engine
