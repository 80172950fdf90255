// LongInt storage, conversion, scaling, comparison, addition and subtraction.
#include "LongInt.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iostream>
#include <utility>

namespace {

// Does schoolbook arithmetic on digit characters stored units first, so carries move toward higher
// indexes and a new top digit is simply appended. Add is the base operation: AddInt and AddText
// build a LongInt for it, and Sub turns its subtraction into additions of a complement. Sub first
// asks Compare, which trusts lengths, so both operands must be normalised. When the result would
// be negative, the program-wide notifier gets the message instead.
int DigitValue(char c) { return c - '0'; }

Notifier& NegativeNotifier() {
    // Built on the first call, so it exists even if a static initialiser elsewhere installs a
    // notifier.
    static Notifier notifier = [](const std::string& message) { std::cerr << message << '\n'; };
    return notifier;
}

}  // namespace

Notifier SetNegativeNotifier(Notifier notifier) {
    return std::exchange(NegativeNotifier(), std::move(notifier));
}

LongInt::LongInt(int value) {
    // Zero needs its own case, since the loop below would write no digit for it.
    if (value == 0) {
        digits_ = "0";
        return;
    }
    while (value > 0) {  // a negative value leaves the text empty
        digits_ += DigitChars[value % 10];
        value /= 10;
    }
}

LongInt::LongInt(const std::string& text) : digits_(text) { Reverse(digits_); }

std::string LongInt::ToText() const {
    std::string text = digits_;
    Reverse(text);
    return text;
}

void LongInt::Reverse(std::string& s) { std::reverse(s.begin(), s.end()); }

void LongInt::Assign(LongInt other) { digits_ = std::move(other.digits_); }

void LongInt::StripZeros() {
    std::size_t n = digits_.size();
    while (n > 1 && digits_[n - 1] == '0') --n;
    digits_.resize(n);
}

void LongInt::MulInt(int k) {
    assert(k >= 0);
    // 64-bit carries: any 32-bit factor is safe, not only those below a tenth of the range.
    std::int64_t carry = 0;
    for (char& digit : digits_) {
        // The carry stays below k when k > 0. For 25·4, the 5 gives 20, leaving 0 and carry 2; the
        // 2 gives 10, leaving 0 and carry 1, which is appended to make 100.
        const std::int64_t t = std::int64_t{DigitValue(digit)} * k + carry;
        digit = DigitChars[t % 10];
        carry = t / 10;
    }
    for (; carry > 0; carry /= 10) digits_ += DigitChars[carry % 10];
}

int Compare(const LongInt& a, const LongInt& b) {
    const std::string& x = a.Digits();
    const std::string& y = b.Digits();
    if (x.size() != y.size()) return x.size() > y.size() ? 1 : -1;
    std::size_t n = x.size();
    while (n > 0 && x[n - 1] == y[n - 1]) --n;
    if (n == 0) return 0;
    return x[n - 1] > y[n - 1] ? 1 : -1;
}

void LongInt::Add(LongInt other) {
    // The longer text ends up in this value; with equal lengths, other is the short addend.
    std::string shorter = std::move(other.digits_);
    if (digits_.size() < shorter.size()) std::swap(digits_, shorter);

    int carry = 0;
    std::size_t j = 0;
    for (; j < shorter.size(); ++j) {
        const int t = DigitValue(shorter[j]) + DigitValue(digits_[j]) + carry;
        digits_[j] = DigitChars[t % 10];
        carry = t / 10;
    }
    for (; carry > 0 && j < digits_.size(); ++j) {
        const int t = DigitValue(digits_[j]) + carry;
        digits_[j] = DigitChars[t % 10];
        carry = t / 10;
    }
    if (carry > 0) digits_ += DigitChars[carry];
}

void LongInt::AddInt(int k) { Add(LongInt(k)); }

void LongInt::AddText(const std::string& text) { Add(LongInt(text)); }

void LongInt::Sub(LongInt other) {
    const int c = Compare(*this, other);
    if (c < 0) {
        NegativeNotifier()(NegativeErrorText);
        return;
    }
    if (c == 0) {
        digits_ = "0";
        return;
    }
    // Nine's complement: add 10^L - 1 - other, drop the leading 1, add 1.
    const std::size_t length = digits_.size();
    // For 500 - 42 the complement is 957: 500 + 957 = 1457, without its leading 1 it is 457, and
    // adding 1 gives 458.
    std::string work(length, '9');
    const std::string& subtrahend = other.Digits();
    for (std::size_t j = 0; j < subtrahend.size(); ++j) work[j] = DigitChars['9' - subtrahend[j]];
    // AddText expects reading order and reverses the text again.
    Reverse(work);
    AddText(work);
    // This value exceeds other here, so the sum is at least 10^L and has exactly one digit too
    // many.
    digits_.resize(length);
    AddInt(1);
    // Leading zeros can remain: 100 - 99 arrives here as 001.
    StripZeros();
}
