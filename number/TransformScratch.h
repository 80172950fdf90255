// The memory the transforms reuse from product to product: twiddle tables and one arena of residues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "ComputeContext.h"
#include "Ntt.h"

namespace engine {

struct TransformScratch {
    explicit TransformScratch(const ArenaMemory* memory = nullptr) : memory_(memory) {}
    ~TransformScratch() { FreeArena(); }
    TransformScratch(const TransformScratch&) = delete;
    TransformScratch& operator=(const TransformScratch&) = delete;

    std::vector<PrimeTwiddles> twiddles;  // a few hundred kilobytes per prime, kept
    std::vector<WidePrimeTwiddles> wideTwiddles;

    std::vector<PrimeTwiddles>& TwiddleCache(const Modulus&) { return twiddles; }
    std::vector<WidePrimeTwiddles>& TwiddleCache(const WideModulus&) { return wideTwiddles; }

    // The residues of a product (see Convolution.h), grown to the largest product met; the
    // wide transforms take it as 64-bit words. At least `words` words; what it held is lost
    // when it grows. Throws std::bad_alloc when the memory cannot be had.
    std::uint32_t* Arena(std::size_t words) {
        if (words > arenaWords_) {
            FreeArena();  // the old arena goes before the new one comes
            const std::size_t bytes = words * sizeof(std::uint32_t);
            void* p = memory_ ? memory_->allocate(bytes) : ::operator new(bytes, std::nothrow);
            if (!p) throw std::bad_alloc();
            arena_ = static_cast<std::uint32_t*>(p);
            arenaWords_ = words;
        }
        return arena_;
    }
    // kPassPieceWords words for the twiddle pieces of a pass; made at the first call, on the thread
    // that starts the pass, and kept beside the tables.
    std::uint64_t* PassPieces() {
        if (passPieces_.empty()) passPieces_.resize(kPassPieceWords);
        return passPieces_.data();
    }
    // Gives the arena back; the tables stay.
    void ReleaseArena() { FreeArena(); }
    // Gives the arena, the tables and the pass's pieces back.
    void Release() {
        FreeArena();
        twiddles = {};
        wideTwiddles = {};
        passPieces_ = {};
    }

private:
    void FreeArena() {
        if (!arena_) return;
        memory_ ? memory_->release(arena_, arenaWords_ * sizeof(std::uint32_t)) : ::operator delete(arena_);
        arena_ = nullptr;
        arenaWords_ = 0;
    }

    const ArenaMemory* memory_;
    std::uint32_t* arena_ = nullptr;
    std::size_t arenaWords_ = 0;
    std::vector<std::uint64_t> passPieces_;
};

}  // namespace engine
