// libFuzzer target: the integer parsers on any bytes. The calculator's (WholeNumber, TryStrToInt) against
// a reading of the text by hand and strtoll; the engine's decimal text to limbs and back, against the text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "ComputeContext.h"
#include "Convert.h"
#include "DecimalText.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks around, a sign, digits; the canonical text of the value (no leading zeros, no "-0").
std::optional<std::string> Reference(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    std::string body = text.substr(first, last - first + 1);
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.erase(0, 1);
    }
    if (body.empty()) return std::nullopt;
    for (const char c : body)
        if (!IsDigit(c)) return std::nullopt;
    body.erase(0, std::min(body.find_first_not_of('0'), body.size() - 1));
    return (negative && body != "0" ? "-" : "") + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> whole = WholeNumber(text), expected = Reference(text);
    if (whole != expected) std::abort();
    std::optional<int> value;
    if (expected && expected->size() <= 12) {
        errno = 0;
        const long long v = std::strtoll(expected->c_str(), nullptr, 10);
        if (v >= INT32_MIN && v <= INT32_MAX) value = static_cast<int>(v);
    }
    if (TryStrToInt(text) != value) std::abort();
    // Digits alone: to limbs and back, the same number.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        engine::ComputeContext context({.threads = 1});
        const std::string back = engine::ToDecimal(engine::FromDecimal(text, context), context);
        const std::size_t nonzero = text.find_first_not_of('0');
        if (back != (nonzero == std::string::npos ? "0" : text.substr(nonzero))) std::abort();
    }
    return 0;
}
