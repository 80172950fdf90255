// Base-10^9 limbs to decimal text in reading order, and to and from LongInt's units-first digits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Limbs.h"
#include "LongInt.h"
#include "WorkWeights.h"

namespace engine {

class ComputeContext;

// The decimal digits of a, most significant first; "0" for zero.
std::string ToDecimal(const Limbs& a, ComputeContext& context);

// Appends the digits of a to text.
void AppendDecimal(std::string& text, const Limbs& a, ComputeContext& context);

// The nine digits of each of a[count-1], ..., a[0] (every limb below kBase), leading
// zeros kept: 9·count characters at out, most significant first.
void LimbDigits(const Limb* a, std::size_t count, char* out);

// The number nine ASCII digits write, most significant first (text[0..9) all '0'-'9'). Inline: the
// checks' loops read a line with it.
inline Limb NineDigits(const char* text) {
    // The eight digits after the first become bytes 0-9, then pairs, fours and the
    // eight are combined by multiplications.
    static_assert(std::endian::native == std::endian::little, "text[1] is the lowest byte");
    std::uint64_t v;
    std::memcpy(&v, text + 1, 8);
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);
    v = ((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
         ((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
        32;
    return static_cast<Limb>(text[0] - '0') * 100'000'000 + static_cast<Limb>(v);
}

// The number a text of decimal digits writes (only '0'-'9', leading zeros allowed,
// none at all for zero), read nine digits at a time in linear time, a piece at a
// time between checks for a cancel; trimmed.
Limbs FromDecimal(std::string_view digits, ComputeContext& context);

// The value of a LongInt in normal form (or with high-order zeros) as limbs.
Limbs ToLimbs(const LongInt& n);

// The LongInt of the same value, in normal form.
LongInt ToLongInt(const Limbs& a);

}  // namespace engine
