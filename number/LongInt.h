// LongInt: a non-negative decimal integer held as one text of digits, units digit first.
#pragma once

#include <functional>
#include <string>

// The constant text a digit value v is written from: DigitChars[v].
inline constexpr char DigitChars[] = "0123456789";

// Normal form: zero is "0"; any other value has no '0' at its highest position.
// A LongInt built from a negative machine integer has the empty text, a number
// with no digit positions. Every operation keeps normalised operands normalised,
// except MulInt(0) and AddText of a text with leading zeros.
class LongInt {
public:
    explicit LongInt(int value);
    // Digits become the reverse of the reading-order text; nothing is validated
    // or normalised, so leading zeros of the text become high-order zeros.
    explicit LongInt(const std::string& text);

    // The digits in reading order (most significant first).
    std::string ToText() const;
    // Reverses s in place; does not read or change this value.
    static void Reverse(std::string& s);

    void Assign(LongInt other);
    // Removes high-order zero digits, never the units digit.
    void StripZeros();
    // Multiplies in place by k >= 0; the result is not normalised (k = 0 gives all zeros).
    void MulInt(int k);

    void Add(LongInt other);
    void AddInt(int k);
    // Adds the number written by a reading-order digit text, leading zeros kept.
    void AddText(const std::string& text);
    // Subtracts other when it is not larger; otherwise reports "Negative Error!"
    // through the negative-result notifier and leaves this value unchanged.
    void Sub(LongInt other);

    // Units digit first: Digits[0] is the units digit.
    const std::string& Digits() const { return digits_; }

private:
    std::string digits_;
};

// 1 if a > b, 0 if a == b, -1 if a < b. Decides by length first, so it is
// correct only for normalised operands.
int Compare(const LongInt& a, const LongInt& b);

// The text Sub reports when the subtrahend is larger.
inline constexpr char NegativeErrorText[] = "Negative Error!";

// Shows a message and returns when the user has acknowledged it. The default
// writes the message to standard error; a window installs a modal message box.
using Notifier = std::function<void(const std::string& message)>;
// Installs a new notifier and returns the one it replaces.
Notifier SetNegativeNotifier(Notifier notifier);
