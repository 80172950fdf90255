// Each limb is nine digits, but the top one, which has no leading zeros.
#include "DecimalText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "ComputeContext.h"

namespace engine {

namespace {

// "00", "01", ..., "99" one after the other.
constexpr auto kDigitPairTable = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();
constexpr const char* kDigitPairs = kDigitPairTable.data();

}  // namespace

Limbs FromDecimal(std::string_view digits, ComputeContext& context) {
    const std::size_t full = digits.size() / kLimbDigits, top = digits.size() % kLimbDigits;
    Limbs a;
    a.reserve(full + (top != 0));
    context.AdviseLarge(a.data(), a.capacity() * sizeof(Limb));
    a.resize(full + (top != 0));
    Limb head = 0;
    for (std::size_t i = 0; i < top; ++i) head = head * 10 + static_cast<Limb>(digits[i] - '0');
    if (top != 0) a.back() = head;
    // Limb k (units first) is the k-th group of nine digits from the end.
    const char* end = digits.data() + digits.size();
    for (std::size_t k = 0; k < full; ++k) {
        if (k % kCancelCheckInterval == 0) {
            context.CheckCancelled();
            context.AddWork(Weights().decimal *
                            static_cast<double>(std::min(kCancelCheckInterval, full - k)));
        }
        a[k] = NineDigits(end - kLimbDigits * (k + 1));
    }
    Trim(a);
    return a;
}

void AppendDecimal(std::string& text, const Limbs& a, ComputeContext& context) {
    if (a.empty()) {
        text += '0';
        return;
    }
    char top[16];
    const auto end = std::to_chars(top, top + sizeof top, a.back()).ptr;
    const std::size_t start = text.size();
    const std::size_t size = start + static_cast<std::size_t>(end - top) + kLimbDigits * (a.size() - 1);
    // Grown a piece at a time between checks for a cancel: hundreds of megabytes of
    // fresh text take a tenth of a second and more to fault in and clear.
    text.reserve(size);
    context.AdviseLarge(text.data() + start, size - start);
    while (text.size() < size) {
        context.CheckCancelled();
        text.resize(std::min(size, text.size() + kCancelCheckInterval * kLimbDigits));
    }
    char* out = text.data() + start;
    for (const char* c = top; c != end; ++c) *out++ = *c;
    for (std::size_t done = a.size() - 1; done > 0;) {
        context.CheckCancelled();
        const std::size_t count = std::min(done, kCancelCheckInterval);
        LimbDigits(a.data() + done - count, count, out);
        out += kLimbDigits * count;
        done -= count;
        context.AddWork(Weights().decimal * static_cast<double>(count));
    }
}

void LimbDigits(const Limb* a, std::size_t count, char* out) {
    for (std::size_t i = count; i-- > 0;) {
        // Four pairs of digits from a table, then the leading one.
        Limb limb = a[i];
        assert(limb < kBase);
        for (int d = kLimbDigits - 2; d > 0; d -= 2) {
            std::memcpy(out + d, kDigitPairs + 2 * (limb % 100), 2);
            limb /= 100;
        }
        out[0] = static_cast<char>('0' + limb);
        out += kLimbDigits;
    }
}

std::string ToDecimal(const Limbs& a, ComputeContext& context) {
    std::string text;
    AppendDecimal(text, a, context);
    return text;
}

Limbs ToLimbs(const LongInt& n) {
    // Nine digits a limb, the units digit first in both.
    const std::string& digits = n.Digits();
    Limbs a((digits.size() + kLimbDigits - 1) / kLimbDigits, 0);
    for (std::size_t i = digits.size(); i-- > 0;) {
        Limb& limb = a[i / kLimbDigits];
        limb = limb * 10 + static_cast<Limb>(digits[i] - '0');
    }
    Trim(a);
    return a;
}

LongInt ToLongInt(const Limbs& a) {
    ComputeContext context;
    return LongInt(ToDecimal(a, context));
}

}  // namespace engine
