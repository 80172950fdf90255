// Conversions between text and 32-bit signed integers, and input quoted safely for messages.
//
// Accepted syntax: optional blanks (spaces or tabs), an optional sign '+' or '-',
// one or more decimal digits, optional blanks; the value must lie in
// [-2147483648, 2147483647]. Leading zeros are allowed; nothing else is (no
// hexadecimal, no digit separators, no exponent).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The whole number of any size the text writes in that syntax, as a sign ('-' only when
// negative) and its digits without leading zeros ("-42", "0"); nothing for any other text.
std::optional<std::string> WholeNumber(const std::string& text);

// Whether the text writes a whole number in that syntax above 2147483647.
bool IsPositivePast32Bits(const std::string& text);

// The integer the text writes, or nothing when it is not a valid integer value.
std::optional<int> TryStrToInt(const std::string& text);

// Strict: throws EConvertError "'<text>' is not a valid integer value", the text
// quoted by QuoteForMessage.
int StrToInt(const std::string& text);

// Lenient: the default when the text is not a valid integer value.
int StrToIntDef(const std::string& text, int defaultValue);

std::string IntToStr(int value);

// 1234567 as "1,234,567".
std::string Grouped(unsigned long long value);

// The text in single quotes, fit to show inside a one-line message: control
// characters (C0, DEL, C1), line and paragraph separators, bidirectional
// controls, backslashes and bytes that are not UTF-8 are written as escapes
// (\n, \t, \r, \\, \x1B, \u2028); a text of more than kQuotedMaxChars
// characters shows its first and last kQuotedEndChars with "…" between.
std::string QuoteForMessage(std::string_view text);
inline constexpr std::size_t kQuotedMaxChars = 40;
inline constexpr std::size_t kQuotedEndChars = 16;
