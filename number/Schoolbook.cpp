// Row by row into 64-bit column sums, carried once every few rows.
#include "Schoolbook.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

// A column carried is below kBase; each row adds one product of two limbs, at most (kBase - 1)^2 < 10^18;
// so it takes 16 rows before its next carry without overflow: 10^9 + 16·10^18 < 2^64 (1.8·10^19).
constexpr std::size_t kRowsPerCarry = 16;
static_assert(kBase + UInt128{kRowsPerCarry} * (kBase - 1) * (kBase - 1) <= UINT64_MAX);

// Column sums of a product up to this many limbs long stay on the stack (2 KiB).
constexpr std::size_t kStackColumns = 256;

void Carry(std::uint64_t* column, std::size_t count) {
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t t = column[k] + carry;
        column[k] = t % kBase;
        carry = t / kBase;
    }
}

}  // namespace

void SchoolbookMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r) {
    assert(!Overlaps(r, na + nb, a, na) && !Overlaps(r, na + nb, b, nb));
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    // The sums on the stack for the short products a product tree makes by the million (a heap block
    // each cost a tenth of their time), on the heap beyond.
    std::array<std::uint64_t, kStackColumns> stack;
    std::vector<std::uint64_t> heap;
    std::uint64_t* column = stack.data();
    if (na + nb > kStackColumns) {
        heap.resize(na + nb);
        column = heap.data();
    }
    std::fill(column, column + na + nb, 0);
    for (std::size_t i = 0; i < nb; ++i) {
        const std::uint64_t bi = b[i];
        std::uint64_t* c = column + i;
        for (std::size_t j = 0; j < na; ++j) c[j] += a[j] * bi;
        if ((i + 1) % kRowsPerCarry == 0) Carry(column, i + na + 1);
    }
    Carry(column, na + nb);
    std::copy(column, column + na + nb, r);
}

}  // namespace engine
