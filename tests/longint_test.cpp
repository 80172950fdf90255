// LongInt: construction, conversion, scaling, comparison, addition and subtraction.
#include "LongInt.h"
#include "test_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Collects what Sub reports instead of showing it.
class NotifierCapture {
public:
    // Installing the new notifier hands back the old one, which is kept for the destructor.
    // `messages` is declared before `previous_`, so it already exists when the lambda that writes
    // to it is installed. The lambda holds `this`, so the object must stay where it was built.
    NotifierCapture()
        : previous_(SetNegativeNotifier([this](const std::string& m) { messages.push_back(m); })) {}
    // Runs before the members are destroyed, so the notifier is swapped back while `messages` is
    // still alive. Nested captures must end in reverse order, as scopes do, or an outer one would
    // be overwritten.
    ~NotifierCapture() { SetNegativeNotifier(previous_); }
    std::vector<std::string> messages;

private:
    Notifier previous_;
};

LongInt FromText(const std::string& text) { return LongInt(text); }

TEST(LongIntStorage, ConstructorFromIntStoresUnitsFirst) {
    struct Case {
        int value;
        std::string digits;
    };
    // A negative value gives no digits at all, unlike zero, which gives one. The last row is
    // INT_MIN, written as a difference because 2147483648 does not fit an int literal.
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {7, "7"},
                                           {123, "321"},
                                           {1000, "0001"},
                                           {2147483647, "7463847412"},
                                           {-5, ""},
                                           {-2147483647 - 1, ""}}) {
        SCOPED_TRACE(c.value);
        const LongInt n(c.value);
        EXPECT_EQ(n.Digits(), c.digits);
        // Reverse works in place, so it gets a copy and the table row stays as it is.
        std::string reading = c.digits;
        LongInt::Reverse(reading);
        EXPECT_EQ(n.ToText(), reading);
    }
}

TEST(LongIntStorage, ConstructorFromTextReversesWithoutNormalising) {
    EXPECT_EQ(FromText("4567").Digits(), "7654");
    EXPECT_EQ(FromText("4567").ToText(), "4567");
    EXPECT_EQ(FromText("007").Digits(), "700");  // leading zeros become high-order zeros
    EXPECT_EQ(FromText("").Digits(), "");
}

TEST(LongIntStorage, Reverse) {
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"abcde", "edcba"}, {"abcd", "dcba"}, {"x", "x"}, {"", ""}}) {
        std::string s = in;
        LongInt::Reverse(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(LongIntStorage, AssignCopiesIndependently) {
    LongInt a(12);
    const LongInt b(345);
    a.Assign(b);
    EXPECT_EQ(a.ToText(), "345");
    // Changing `a` after the assignment would show up in `b` if the two shared their digits: 345 ·
    // 2 = 690 in `a`, still 345 in `b`.
    a.MulInt(2);
    EXPECT_EQ(b.ToText(), "345");
    EXPECT_EQ(a.ToText(), "690");
}

TEST(LongIntStorage, StripZeros) {
    // Stored texts, units first.
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, std::string>>{
             {"3000", "3"}, {"000", "0"}, {"305", "305"}, {"0", "0"}, {"", ""}, {"0100", "01"}}) {
        // The constructor takes reading order, so the stored text is turned round first. Zeros go
        // from the high-order end only: stored "0100" is 0010, and becomes "01", which is 10 with
        // its units zero kept. A number of zeros alone keeps one of them, and the empty text stays
        // empty.
        LongInt n(std::string(stored.rbegin(), stored.rend()));
        n.StripZeros();
        EXPECT_EQ(n.Digits(), expected) << stored;
    }
}

TEST(LongIntScaling, MulInt) {
    struct Case {
        std::string value;
        int k;
        std::string product;
    };
    // In the last row one digit's product, 9 · 2147483647 = 19327352823, is already past 32 bits,
    // so arithmetic kept in an int would fail here.
    for (const Case& c : std::vector<Case>{{"25", 10, "250"},
                                           {"999", 100, "99900"},
                                           {"0", 7, "0"},
                                           {"123", 0, "000"},  // not normalised
                                           {"1", 2147483647, "2147483647"},
                                           {"99", 2147483647, "212600881053"}}) {
        LongInt n(c.value);
        n.MulInt(c.k);
        EXPECT_EQ(n.ToText(), c.product) << c.value << " * " << c.k;
    }
}

// The result has 26 digits, more than 64 bits hold, and the number grows through many carries on
// the way.
TEST(LongIntScaling, SuccessiveProductsGive25Factorial) {
    LongInt f(1);
    for (int i = 1; i <= 25; ++i) f.MulInt(i);
    EXPECT_EQ(f.ToText(), "15511210043330985984000000");
}

TEST(LongIntCompare, Table) {
    struct Case {
        std::string a, b;
        int expected;
    };
    // Stored units first, 2000 is "0002" and 1999 is "9991", so comparing the stored texts from
    // their start would give the wrong order; 100 against 99 fails the same way.
    for (const Case& c : std::vector<Case>{{"100", "99", 1},
                                           {"99", "100", -1},
                                           {"123", "124", -1},
                                           {"124", "123", 1},
                                           {"0", "0", 0},
                                           {"57", "57", 0},
                                           {"1000", "1000", 0},
                                           {"2000", "1999", 1}}) {
        EXPECT_EQ(Compare(FromText(c.a), FromText(c.b)), c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(Compare(LongInt(-1), LongInt(0)), -1);  // the empty text is shorter than any digit
}

TEST(LongIntAdd, Table) {
    struct Case {
        std::string a, b, sum;
    };
    // The first two rows put the longer operand on either side, with a carry that runs through
    // every digit and adds one.
    for (const Case& c : std::vector<Case>{{"999", "1", "1000"},
                                           {"1", "999", "1000"},
                                           {"0", "0", "0"},
                                           {"123", "877", "1000"},
                                           {"5", "0", "5"},
                                           {"99999999999999999999", "1", "100000000000000000000"}}) {
        LongInt a = FromText(c.a);
        a.Add(FromText(c.b));
        EXPECT_EQ(a.ToText(), c.sum) << c.a << " + " << c.b;
    }
}

// The argument is the object being changed, and 5 + 5 also lengthens it, so Add must cope with its
// operand changing while it is read.
TEST(LongIntAdd, AddingItselfDoubles) {
    LongInt r(5);
    r.Add(r);
    EXPECT_EQ(r.ToText(), "10");
}

TEST(LongIntAdd, AddIntAndAddText) {
    LongInt a(98);
    a.AddInt(2);
    EXPECT_EQ(a.ToText(), "100");

    LongInt b(750);
    // The text is in reading order: taken units first, "250" would count as 52 and the sum would
    // be 802.
    b.AddText("250");
    EXPECT_EQ(b.ToText(), "1000");

    LongInt c(5);
    c.AddText("0003");  // the longer text keeps its high-order zeros
    EXPECT_EQ(c.ToText(), "0008");
}

TEST(LongIntSub, Table) {
    struct Case {
        std::string a, b, difference;
    };
    for (const Case& c : std::vector<Case>{{"1000", "1", "999"},
                                           {"1000", "999", "1"},
                                           {"5", "5", "0"},
                                           {"123456789", "123456780", "9"},
                                           {"10", "0", "10"},
                                           {"100000", "99999", "1"},
                                           {"500", "499", "1"}}) {
        NotifierCapture capture;
        LongInt a = FromText(c.a);
        a.Sub(FromText(c.b));
        // The stored digits are compared, so a high-order zero left by borrowing fails: 1000 - 999
        // must be stored as "1", not "1000".
        EXPECT_EQ(a.Digits(), LongInt(c.difference).Digits()) << c.a << " - " << c.b;
        EXPECT_TRUE(capture.messages.empty());
    }
}

TEST(LongIntSub, LargerSubtrahendReportsAndLeavesValue) {
    // Must be in place before Sub, whose report would otherwise go to the notifier set earlier.
    NotifierCapture capture;
    LongInt a(5);
    a.Sub(LongInt(7));
    EXPECT_EQ(a.ToText(), "5");
    EXPECT_EQ(capture.messages, std::vector<std::string>{"Negative Error!"});
}

// Every operation against 64-bit arithmetic on random normalised operands.
TEST(LongIntDifferential, RandomAgainstMachineIntegers) {
    const unsigned seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    NotifierCapture capture;
    // The length is drawn first, then a value below 10^length, so short numbers come as often as
    // long ones; a length of 0 gives limit 1 and so the value 0. Values stay below 10^18, and a
    // sum of two below 2·10^18 fits 64 bits.
    auto random = [&rng]() -> std::uint64_t {
        const int digits = static_cast<int>(rng() % 19);  // up to 18 digits
        std::uint64_t limit = 1;
        for (int i = 0; i < digits; ++i) limit *= 10;
        return rng() % limit;
    };
    // Goes through text because the values exceed an int; to_string writes no leading zeros, so
    // operands are normalised.
    auto make = [](std::uint64_t v) { return LongInt(std::to_string(v)); };
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t a = random(), b = random();
        const int expected = a < b ? -1 : (a > b ? 1 : 0);
        ASSERT_EQ(Compare(make(a), make(b)), expected) << a << " " << b;

        LongInt sum = make(a);
        sum.Add(make(b));
        ASSERT_EQ(sum.ToText(), std::to_string(a + b)) << a << " + " << b;

        // Ordered so that the subtrahend is never the larger, which is why no message may have
        // been captured by the end.
        const std::uint64_t hi = std::max(a, b), lo = std::min(a, b);
        LongInt difference = make(hi);
        difference.Sub(make(lo));
        ASSERT_EQ(difference.ToText(), std::to_string(hi - lo)) << hi << " - " << lo;

        const std::uint64_t m = a % 10'000'000'000'000'000;  // below 10^16, so m·k fits
        // From 1 to 100, never 0: a product with 0 keeps a zero for each digit, as "000" for 123,
        // and would not match to_string's "0".
        const int k = static_cast<int>(rng() % 100 + 1);
        LongInt product = make(m);
        product.MulInt(k);
        ASSERT_EQ(product.ToText(), std::to_string(m * static_cast<std::uint64_t>(k))) << m << " * " << k;
    }
    EXPECT_TRUE(capture.messages.empty());
}

}  // namespace
