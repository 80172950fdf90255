// Text to integer conversions, strict and lenient, over the 32-bit signed range; safe quoting of input.
#include "Convert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "Exception.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the well-formed UTF-8 sequence at text[i] and its code point;
// 0 when the bytes there are not one (stray or overlong bytes, surrogates,
// code points past U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    std::size_t length;
    char32_t min;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// The format characters (Unicode category Cf): invisible, and some reorder the text
// around them (the bidirectional controls among them).
bool IsFormatCharacter(char32_t code) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kFormat[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& range : kFormat)
        if (code >= range.first && code <= range.last) return true;
    return false;
}

// Characters that would move, recolour, hide or reorder the message around them.
bool MustEscape(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           IsFormatCharacter(code);
}

std::string Hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The characters a message shows of the text from byte `begin` on, one entry
// per character, escapes made: at most `most` of them; `end` becomes the byte after the last one.
std::vector<std::string> ShownCharacters(std::string_view text, std::size_t begin, std::size_t most,
                                         std::size_t& end) {
    std::vector<std::string> shown;
    std::size_t i = begin;
    for (; i < text.size() && shown.size() < most;) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        if (length == 0) {
            shown.push_back(Hex("\\x%02X", static_cast<unsigned char>(text[i++])));
            continue;
        }
        if (code == '\\')
            shown.emplace_back("\\\\");
        else if (code == '\n')
            shown.emplace_back("\\n");
        else if (code == '\t')
            shown.emplace_back("\\t");
        else if (code == '\r')
            shown.emplace_back("\\r");
        else if (code < 0x80 && MustEscape(code))
            shown.push_back(Hex("\\x%02X", static_cast<unsigned>(code)));
        else if (MustEscape(code))
            shown.push_back(Hex(code > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(code)));
        else
            shown.emplace_back(text.substr(i, length));
        i += length;
    }
    end = i;
    return shown;
}

}  // namespace

std::optional<std::string> WholeNumber(const std::string& text) {
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && IsBlank(text[i])) ++i;
    while (end > i && IsBlank(text[end - 1])) --end;

    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return std::nullopt;
    for (std::size_t k = i; k < end; ++k)
        if (!IsDigit(text[k])) return std::nullopt;
    while (i + 1 < end && text[i] == '0') ++i;
    if (end - i == 1 && text[i] == '0') negative = false;
    return (negative ? "-" : "") + text.substr(i, end - i);
}

std::optional<int> TryStrToInt(const std::string& text) {
    const std::optional<std::string> number = WholeNumber(text);
    if (!number) return std::nullopt;
    const bool negative = (*number)[0] == '-';
    // The magnitude of the most negative value is one more than the largest positive one.
    const std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (std::size_t i = negative ? 1 : 0; i < number->size(); ++i) {
        magnitude = magnitude * 10 + ((*number)[i] - '0');
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

bool IsPositivePast32Bits(const std::string& text) {
    const std::optional<std::string> number = WholeNumber(text);
    return number && (*number)[0] != '-' && !TryStrToInt(*number);
}

int StrToInt(const std::string& text) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw EConvertError(QuoteForMessage(text) + " is not a valid integer value");
}

int StrToIntDef(const std::string& text, int defaultValue) {
    return TryStrToInt(text).value_or(defaultValue);
}

std::string IntToStr(int value) { return std::to_string(value); }

std::string Grouped(unsigned long long value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::string QuoteForMessage(std::string_view text) {
    // Only the ends shown are decoded: a failed check quotes lines of a billion digits.
    std::size_t headEnd = 0, end = 0;
    const std::vector<std::string> head = ShownCharacters(text, 0, kQuotedEndChars, headEnd);
    const std::vector<std::string> rest =
        ShownCharacters(text, headEnd, kQuotedMaxChars + 1 - kQuotedEndChars, end);
    std::string quoted = "'";
    for (const std::string& character : head) quoted += character;
    if (head.size() + rest.size() <= kQuotedMaxChars) {
        for (const std::string& character : rest) quoted += character;
        return quoted + "'";
    }
    // The last characters, decoded from 4·(kQuotedEndChars + 1) bytes before the end (or the head's end).
    // Begun inside a sequence, the decoding takes at most three of its bytes for stray ones, then meets
    // the next character's start, as decoding from the text's start would: the more than kQuotedEndChars
    // characters past it are the text's own.
    const std::size_t near = text.size() - std::min(text.size() - headEnd, 4 * (kQuotedEndChars + 1));
    const std::vector<std::string> tail = ShownCharacters(text, near, text.size(), end);
    quoted += "…";
    for (std::size_t i = tail.size() - kQuotedEndChars; i < tail.size(); ++i) quoted += tail[i];
    return quoted + "'";
}
