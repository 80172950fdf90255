// Row by row into 64-bit column sums, carried once every few rows.
#include "Schoolbook.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

// Every kRowsPerCarry rows each column the last rows reached keeps its remainder by kBase and passes its
// quotient (below 2^64 / 10^9 < 2^35) to the next, all at once, so the columns are not waited on one by
// one: a column is then below kBase + 2^35 < 2^36, and each row adds one product of two limbs, at most
// (kBase - 1)^2 < 10^18; so it takes 16 rows before the next such step without overflow, with the
// final carry's carry in: 2^36 + 2^35 + 16·10^18 < 2^64 (1.8·10^19).
constexpr std::size_t kRowsPerCarry = 16;
constexpr UInt128 kQuotientBound = UInt128{1} << 35;
static_assert(UINT64_MAX / kBase < kQuotientBound && kBase < kQuotientBound);
static_assert(3 * kQuotientBound + UInt128{kRowsPerCarry} * (kBase - 1) * (kBase - 1) <= UINT64_MAX);

// Column sums of a product up to this many limbs long stay on the stack (2 KiB).
constexpr std::size_t kStackColumns = 256;

// Columns [0, count) keep their remainders by kBase, each quotient added to the column above it
// (column[count] included).
void PassQuotientsUp(std::uint64_t* column, std::size_t count) {
    std::uint64_t below = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t t = column[k], q = t / kBase;
        column[k] = t - q * kBase + below;
        below = q;
    }
    column[count] += below;
}

// The columns carried: each below kBase, the carry out of the last dropped (zero for a product's columns).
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
        // Only the columns the last kRowsPerCarry rows reached: those below take no more products, and
        // the final carry settles them.
        if ((i + 1) % kRowsPerCarry == 0)
            PassQuotientsUp(column + (i + 1 - kRowsPerCarry), na + kRowsPerCarry - 1);
    }
    Carry(column, na + nb);
    std::copy(column, column + na + nb, r);
}

}  // namespace engine
