// Conversions between text and 32-bit signed integers, as the edit boxes and the command line use them.
//
// Accepted syntax: optional blanks (spaces or tabs), an optional sign '+' or '-',
// one or more decimal digits, optional blanks; the value must lie in
// [-2147483648, 2147483647]. Leading zeros are allowed; nothing else is (no
// hexadecimal, no digit separators, no exponent).
#pragma once

#include <optional>
#include <string>

// The integer the text writes, or nothing when it is not a valid integer value.
std::optional<int> TryStrToInt(const std::string& text);

// Strict: throws EConvertError "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

// Lenient: the default when the text is not a valid integer value.
int StrToIntDef(const std::string& text, int defaultValue);

std::string IntToStr(int value);
