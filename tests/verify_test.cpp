// The checks of a line: right lines pass, and a copy with one digit wrong, or one dropped, is caught.
#include "Verify.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Commands.h"
#include "DecimalText.h"
#include "Exception.h"
#include "Expression.h"
#include "Integer.h"
#include "MultiplyPlan.h"

using engine::ComputeContext;

namespace {

// Short forms: every command and check of this file runs under one context.
ComputeContext& Context() {
    static ComputeContext context;
    return context;
}
std::string SqrtLine(int places, int value) { return ::SqrtLine(places, value, Method::Fast, Context()); }
std::string FactorialLine(int n) { return ::FactorialLine(n, Method::Fast, Context()); }
// The root's check both ways, its square wrapped and, as a lean root's, from its pieces: the same verdict.
// Only for an r far from the root do the two moduli read D differently, each seeing r² above or below.
// A line of digits that a line written from limbs writes the same way is checked that way too (the
// check then compares its digits with the limbs and squares those): the same verdict as from its text.
Verdict VerifySqrtLine(const std::string& line, int places, int value) {
    const Verdict fast = ::VerifySqrtLine(ResultLine(line), places, value, engine::RootMemory::kFast, Context()),
                  lean = ::VerifySqrtLine(ResultLine(line), places, value, engine::RootMemory::kLean, Context());
    EXPECT_EQ(fast.passed, lean.passed) << line.substr(0, 40) << " to " << places << " places";
    const std::string bracket = "with r the line's digits without the point, ";
    if (fast.report.rfind(bracket, 0) != 0 || lean.report.rfind(bracket, 0) != 0 || fast.passed) {
        EXPECT_EQ(fast.report, lean.report) << line.substr(0, 40) << " to " << places << " places";
    }
    std::string digits = line;
    const std::size_t point = digits.find('.');
    if (point != std::string::npos) digits.erase(point, 1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
        engine::Limbs limbs = engine::FromDecimal(digits, Context());
        engine::Trim(limbs);
        const auto decimals =
            point == std::string::npos ? std::nullopt : std::optional(line.size() - point - 1);
        const ResultLine fromLimbs(false, limbs, 0, decimals);
        if (fromLimbs.Text(Context()) == line) {
            EXPECT_NE(fromLimbs.WrittenFrom(), nullptr);
            for (const auto memory : {engine::RootMemory::kFast, engine::RootMemory::kLean}) {
                const Verdict verdict = ::VerifySqrtLine(fromLimbs, places, value, memory, Context());
                EXPECT_EQ(verdict.passed, fast.passed) << line.substr(0, 40) << " from limbs";
                if (fast.passed) {
                    EXPECT_EQ(verdict.report, fast.report) << line.substr(0, 40) << " from limbs";
                }
            }
        }
    }
    return fast;
}
Verdict VerifyFactorialLine(const std::string& line, int n) { return ::VerifyFactorialLine(line, n, Context()); }

struct Command {
    std::string name;
    std::string line;
    std::function<Verdict(const std::string&)> verify;
};

Command Sqrt(int places, int value) {
    return {"sqrt " + std::to_string(value) + " to " + std::to_string(places), SqrtLine(places, value),
            [=](const std::string& line) { return VerifySqrtLine(line, places, value); }};
}

Command Factorial(int n) {
    return {std::to_string(n) + "!", FactorialLine(n),
            [=](const std::string& line) { return VerifyFactorialLine(line, n); }};
}

// The digit at `at` (skipping the point) one up, or the digit dropped.
std::string Corrupt(std::string line, std::size_t at, bool drop) {
    if (line[at] == '.') at = at + 1 < line.size() ? at + 1 : at - 1;
    if (drop)
        line.erase(at, 1);
    else
        line[at] = static_cast<char>('0' + (line[at] - '0' + 1) % 10);
    return line;
}

// Short lines, lines long enough for the transforms, perfect squares and a lone point.
std::vector<Command> Commands() {
    return {Sqrt(100, 2), Sqrt(200000, 2), Sqrt(1000, 2147483647), Sqrt(0, 3),      Sqrt(30, 99),
            Factorial(1), Factorial(25),   Factorial(1000),        Factorial(30000)};
}

TEST(Verify, RightLinesPass) {
    for (const Command& c : Commands()) {
        const Verdict verdict = c.verify(c.line);
        EXPECT_TRUE(verdict.passed) << c.name << ": " << verdict.report;
    }
    for (const int value : {0, 1, 16, 2147395600}) {
        EXPECT_TRUE(VerifySqrtLine(SqrtLine(50, value), 50, value).passed) << value;
        EXPECT_EQ(VerifySqrtLine(SqrtLine(50, value), 50, value).report,
                  "the line squared is " + std::to_string(value));
    }
    EXPECT_TRUE(VerifyFactorialLine("1", -4).passed);
}

TEST(Verify, OneWrongOrDroppedDigitIsCaught) {
    for (const Command& c : Commands()) {
        const std::size_t last = c.line.size() - 1;
        for (const auto& [what, at, drop] : std::vector<std::tuple<std::string, std::size_t, bool>>{
                 {"first digit", 0, false},
                 {"last digit", last, false},
                 {"middle digit", last / 2, false},
                 {"dropped digit", last / 2, true},
             }) {
            if (c.line.size() == 1 && drop) continue;
            const std::string wrong = Corrupt(c.line, at, drop);
            ASSERT_NE(wrong, c.line);
            const Verdict verdict = c.verify(wrong);
            EXPECT_FALSE(verdict.passed) << c.name << ", " << what << ": " << verdict.report;
            EXPECT_FALSE(verdict.report.empty());
        }
    }
}

// A long root's line is read back from its limbs in pieces of a mebibyte, a limb's digits split across
// pieces; one unit off in its last limb is caught either way.
TEST(Verify, ALongLineIsReadBackInPieces) {
    const std::int64_t places = 2'500'000;
    const ResultLine line = SqrtResult(places, 2, Method::Fast, Context());
    engine::Limbs root = engine::ScaledSquareRoot(2, places, Context());
    root[0] += root[0] == 0 ? 1 : -1;
    const ResultLine wrong(false, root, 0, static_cast<std::size_t>(places));
    for (const auto memory : {engine::RootMemory::kFast, engine::RootMemory::kLean}) {
        const Verdict right = ::VerifySqrtLine(line, places, 2, memory, Context());
        EXPECT_TRUE(right.passed) << right.report;
        EXPECT_FALSE(::VerifySqrtLine(wrong, places, 2, memory, Context()).passed);
    }
}

// Where the root's length lies a little past a transform length, the check takes r² modulo
// (B^n - 1)·B^low, n that length: the right line passes, and one unit off in its last limb, either way,
// fails.
TEST(Verify, ARootJustPastATransformLengthIsSquaredModuloWrappedAndLow) {
    std::size_t limbs = 0;
    for (std::size_t n = 1 << 14; limbs == 0 && n <= (1 << 20); n *= 2)
        for (const std::size_t past : {n + n / 16, 3 * n / 2 + 3 * n / 32})  // past 2^k and 3·2^(k-1)
            if (limbs == 0 &&
                engine::WrappedModulusFor(past + 2, true, engine::TransformLoops::Here()).low != 0)
                limbs = past;
    ASSERT_NE(limbs, 0u);
    const auto places = static_cast<std::int64_t>(engine::kLimbDigits * limbs - 1);  // "1" and the places
    const ResultLine line = SqrtResult(places, 2, Method::Fast, Context());
    EXPECT_TRUE(::VerifySqrtLine(line, places, 2, engine::RootMemory::kFast, Context()).passed) << places;
    for (const bool up : {true, false}) {
        engine::Limbs root = engine::ScaledSquareRoot(2, static_cast<std::size_t>(places), Context());
        ASSERT_EQ(root.size(), limbs);
        root[0] += up ? 1 : -1;  // the last digit of √2 to these places is neither 0 nor 9
        const ResultLine wrong(false, root, 0, static_cast<std::size_t>(places));
        const Verdict verdict = ::VerifySqrtLine(wrong, places, 2, engine::RootMemory::kFast, Context());
        EXPECT_FALSE(verdict.passed) << places << (up ? " up" : " down");
        EXPECT_NE(verdict.report.find(up ? "r² >" : "(r+1)²"), std::string::npos) << verdict.report;
    }
}

// Lines of the wrong form, and the reports that say what is wrong.
TEST(Verify, ReportsWhatIsWrong) {
    struct Case {
        Verdict verdict;
        std::string report;
    };
    for (const Case& c : std::vector<Case>{
             {VerifySqrtLine("1.4142", 4, 2),
              "with r the line's digits without the point, r² < 2·10^8 < (r+1)²"},
             {VerifySqrtLine("1.4143", 4, 2), "with r the line's digits without the point, r² > 2·10^8"},
             {VerifySqrtLine("1.4141", 4, 2), "with r the line's digits without the point, (r+1)² ≤ 2·10^8"},
             {VerifySqrtLine("1.414", 4, 2), "the line has 3 decimal places instead of 4"},
             {VerifySqrtLine("1", 4, 2), "the line squared is not 2, yet the line has no point"},
             {VerifySqrtLine("4.0000", 4, 16), "16 is a perfect square, yet the line has a point"},
             {VerifySqrtLine("01.4142", 4, 2), "the line '01.4142' is not a number"},
             {VerifySqrtLine("1.41-2", 4, 2), "the line '1.41-2' is not a number"},
             {VerifySqrtLine("", 4, 2), "the line '' is not a number"},
             {VerifyFactorialLine("120", 5), "the line equals 5! modulo 3 random 61-bit primes"},
             {VerifyFactorialLine("0120", 5), "the line '0120' is not a number"},
             {VerifyFactorialLine("12 0", 5), "the line '12 0' is not a number"},
             {VerifyFactorialLine("2", 0), "the line is not 1"},
         }) {
        EXPECT_EQ(c.verdict.report, c.report);
    }
    const Verdict wrong = VerifyFactorialLine("121", 5);
    EXPECT_FALSE(wrong.passed);
    EXPECT_EQ(wrong.report.rfind("the line is not 5! modulo the prime ", 0), 0u) << wrong.report;
}

}  // namespace

namespace {

engine::Integer Int(const std::string& text) {
    ComputeContext& c = Context();
    const bool negative = text[0] == '-';
    return engine::MakeInteger(negative, engine::FromDecimal(text.substr(negative ? 1 : 0), c));
}

// Each step of an expression: its right result passes, a result one off (or of the other sign) is caught.
TEST(StepCheck, RightResultsPassAndWrongOnesAreCaught) {
    using Op = Expression::Op;
    struct Case {
        Op op;
        std::vector<std::string> operands;
        std::string result;
        std::string companion;  // a quotient's remainder or a remainder's quotient
    };
    const std::string big = "123456789012345678901234567890123456789";
    for (const Case& c : std::vector<Case>{
             {Op::Add, {big, "-7"}, "123456789012345678901234567890123456782", ""},
             {Op::Subtract, {"5", big}, "-123456789012345678901234567890123456784", ""},
             {Op::Multiply, {big, "-1000000007"}, "-123456789876543201987654320198765432019864197523", ""},
             {Op::Divide, {"-7", "2"}, "-3", "-1"},
             {Op::Remainder, {"7", "-2"}, "1", "-3"},
             {Op::Power, {"-3", "41"}, "-36472996377170786403", ""},
             {Op::Negate, {big}, "-" + big, ""},
             {Op::Abs, {"-" + big}, big, ""},
             {Op::Factorial, {"25"}, "15511210043330985984000000", ""},
             {Op::Binomial, {"100", "50"}, "100891344545564193334812497256", ""},
             {Op::Sqrt, {big}, "11111111061111110993", ""},
             {Op::Root, {"-" + big, "3"}, "-4979338592347", ""},
             {Op::Gcd, {"-1234567890", "9876543210"}, "90", ""},
         }) {
        SCOPED_TRACE(Expression::Name(c.op));
        const Expression::StepCheck check = MakeStepCheck();
        std::vector<engine::Integer> values;
        for (const std::string& text : c.operands) values.push_back(Int(text));
        std::vector<const engine::Integer*> operands;
        for (const engine::Integer& v : values) operands.push_back(&v);
        const engine::Integer companion = c.companion.empty() ? engine::Integer{} : Int(c.companion);
        const engine::Integer* other = c.companion.empty() ? nullptr : &companion;
        const engine::Integer right = Int(c.result);
        EXPECT_NO_THROW(check(c.op, operands, right, other, Context()));
        const engine::Integer one = Int("1");
        const engine::Integer plusOne = engine::Add(right, one, Context());
        EXPECT_THROW(check(c.op, operands, plusOne, other, Context()), EResultCheckFailed);
        if (!right.IsZero()) {
            EXPECT_THROW(check(c.op, operands, engine::Negate(right), other, Context()), EResultCheckFailed);
        }
    }
}

// The line of an integer against its fingerprint; the root line by its powers.
TEST(StepCheck, LinesAgainstTheirValues) {
    const engine::Integer value = Int("-98765432109876543210");
    const IntegerFingerprint print = Fingerprint(value, Context());
    EXPECT_TRUE(VerifyIntegerLine("-98765432109876543210", print, Context()).passed);
    for (const char* wrong : {"98765432109876543210", "-98765432109876543211", "-098765432109876543210", "-9876543210987654321x", ""})
        EXPECT_FALSE(VerifyIntegerLine(wrong, print, Context()).passed) << wrong;

    const engine::Integer two = Int("2"), eight = Int("-8");
    EXPECT_TRUE(VerifyRootLine("1.259", 3, 3, two, Context()).passed);
    EXPECT_TRUE(VerifyRootLine("-2", 3, 3, eight, Context()).passed);
    for (const char* wrong : {"1.260", "1.258", "1.25", "-1.259", "1.2599"})
        EXPECT_FALSE(VerifyRootLine(wrong, 3, 3, two, Context()).passed) << wrong;
    EXPECT_FALSE(VerifyRootLine("-2.000", 3, 3, eight, Context()).passed);  // a perfect cube's line has no point
}

}  // namespace
