// Expressions: precedence, associativity, the signs of / and %, every error with its message, deep nesting, sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ComputeContext.h"
#include "Expression.h"
#include "Integer.h"
#include "MultiplyPlan.h"
#include "Powers.h"
#include "Verify.h"
#include "counted_heap.h"
#include "gmp_oracle.h"
#include "test_seed.h"

using engine::ComputeContext;

namespace {

// Parses, sizes and evaluates in that order, so an exception from any of the three reaches the
// caller; ExpectError and the error tests below rely on that. With `checked` set, the evaluation
// gets the check from MakeStepCheck, otherwise a default-constructed StepCheck.
std::string Value(const std::string& text, bool checked = false) {
    engine::ComputeContext context;
    Expression expression(text);
    expression.Size();
    return engine::ToDecimal(expression.Evaluate(context, checked ? MakeStepCheck() : Expression::StepCheck()),
                             context);
}

// What GMP says a OP b is, for the signs of / and % and big operands.
std::string GmpOperation(const std::string& a, char op, const std::string& b) {
    // The tdiv functions truncate toward zero and give the remainder the dividend's sign: -7 by 2
    // is -3, remainder -1. The floor variants would give -4 and 1, and disagree with the table of
    // signs below.
    switch (op) {
        case '+':
            return GmpBinary(mpz_add, a, b);
        case '-':
            return GmpBinary(mpz_sub, a, b);
        case '*':
            return GmpBinary(mpz_mul, a, b);
        case '/':
            return GmpBinary(mpz_tdiv_q, a, b);
        case '%':
            return GmpBinary(mpz_tdiv_r, a, b);
        // Whatever is not one of the five operators means gcd; BigOperandsAgreeWithGmp passes 'g'.
        default:
            return GmpBinary(mpz_gcd, a, b);
    }
}

struct Case {
    const char* text;
    const char* value;
};

TEST(Expression, PrecedenceAssociativityAndSigns) {
    // Negative powers are cut like a division: 2^-1 is 1/2, so 0, while (-1)^-3 is 1/-1, so -1.
    // The root of degree 100 of 10^30 is 1 because 2^100 is already about 1.27·10^30.
    const Case cases[] = {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"2^3^2", "512"},  // right-associative
        {"-2^2", "-4"},    // ^ binds tighter than unary minus
        {"(-2)^2", "4"},
        {"2^-1", "0"},
        {"(-1)^-3", "-1"},
        {"1^-5", "1"},
        {"0^0", "1"},
        {"3!", "6"},
        {"2^3!", "64"},  // ! binds tighter than ^
        {"-3!", "-6"},
        {"3!!", "720"},
        {"10-4-3", "3"},  // left-associative
        {"100/10/5", "2"},
        {"7/2", "3"},
        {"-7/2", "-3"},  // truncates toward zero
        {"7/-2", "-3"},
        {"-7/-2", "3"},
        {"7%3", "1"},
        {"-7%3", "-1"},  // the dividend's sign
        {"7%-3", "1"},
        {"-7%-3", "-1"},
        {"2*-3", "-6"},
        {"--3", "3"},
        {"+5", "5"},
        {"-0", "0"},
        {"000123", "123"},
        {" 1 +\n 2\t*\r\n3 ", "7"},
        {"sqrt(17)", "4"},
        {"sqrt(16)", "4"},
        {"sqrt(0)", "0"},
        {"root(27, 3)", "3"},
        {"root(26, 3)", "2"},
        {"root(-27, 3)", "-3"},
        {"root(5, 1)", "5"},
        {"root(10^30, 100)", "1"},
        {"gcd(12, 18)", "6"},
        {"gcd(-12, 18)", "6"},
        {"gcd(0, 0)", "0"},
        {"gcd(0, -5)", "5"},
        {"binomial(5, 2)", "10"},
        {"binomial(5, 0)", "1"},
        {"binomial(5, 6)", "0"},
        {"binomial(5, -1)", "0"},
        {"binomial(100, 50)", "100891344545564193334812497256"},
        {"abs(-5)", "5"},
        {"abs(5)", "5"},
        {"2^64", "18446744073709551616"},
        {"(2^64)%(10^9+7)", "582344008"},
        {"25!/24!", "25"},
        {"sqrt(10^100)", "100000000000000000000000000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Value(c.text), c.value);
        EXPECT_EQ(Value(c.text, true), c.value);  // every step checked
    }
}

struct ErrorCase {
    const char* text;
    const char* message;  // what the message starts with
};

// Catches Error and types derived from it; an exception of another type leaves the function and
// fails the test that called it.
template <class Error>
void ExpectError(const std::string& text, const std::string& message) {
    SCOPED_TRACE(text);
    try {
        Value(text);
        // Reached only when Value returns. ADD_FAILURE records the failure without throwing, so
        // the handler below does not run for it.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // Cuts the real message to the expected length, so a case may give just the beginning. A
        // real message shorter than expected stays whole and fails the comparison.
        EXPECT_EQ(std::string(e.what()).substr(0, message.size()), message) << e.what();
    }
}

TEST(Expression, SyntaxErrorsNameTheColumnAndQuoteSafely) {
    // Columns count from 1 and by character, not byte: '$' in the second line of "1 +\n 2 $" is at
    // column 4. An unclosed '(' is reported where it opens. The literal before "1" is split
    // because a hex escape takes in every hex digit that follows, and the 1 would become part of
    // it.
    const ErrorCase cases[] = {
        {"", "Syntax error at column 1: the expression is empty."},
        {"   ", "Syntax error at column 1: the expression is empty."},
        {"1+", "Syntax error at column 3: the expression ends where a number was expected."},
        {"1 + * 2", "Syntax error at column 5: '*' where a number, '(' or a function was expected."},
        {"2 3", "Syntax error at column 3: '3' where an operator or the end was expected."},
        {"2(3)", "Syntax error at column 2: '(' where an operator or the end was expected."},
        {"(1+2", "Syntax error at column 1: '(' is never closed."},
        {"1+2)", "Syntax error at column 4: ')' without its '('."},
        {"1,2", "Syntax error at column 2: ',' outside a function's parentheses."},
        {"(1,2)", "Syntax error at column 3: ',' outside a function's parentheses."},
        {"foo(1)", "Syntax error at column 1: unknown name 'foo'"},
        {"sqrt 4", "Syntax error at column 6: sqrt needs its arguments in parentheses."},
        {"sqrt(1, 2)", "Syntax error at column 7: sqrt takes 1 argument."},
        {"root(8)", "Syntax error at column 7: root takes 2 arguments."},
        {"1 +\n 2 $", "Syntax error at line 2, column 4: '$' where an operator or the end was expected."},
        {"\xE2\x80\xAE" "1", "Syntax error at column 1: '\\u202E' where a number"},
        {"1 + \x1B[31m", "Syntax error at column 5: '\\x1B' where a number"},
        {"\xE4\xBD\x8D" "+1", "Syntax error at column 1: '位' where a number"},
        {"1+\xE4\xBD\x8D", "Syntax error at column 3: '位' where a number"},
    };
    for (const ErrorCase& c : cases) ExpectError<ESyntaxError>(c.text, c.message);
}

TEST(Expression, OperationsWithoutAValueSayWhichAndWhere) {
    // The column is that of the operator or of the function's name, not of the operand at fault:
    // in "1%(2-2)" it is the % at 2, in "(-3)!" the ! at 5.
    const ErrorCase cases[] = {
        {"1/0", "Division by zero (at column 2)"},
        {"1%(2-2)", "Division by zero (at column 2)"},
        {"0^-1", "Division by zero: 0 to a negative power (at column 2)"},
        {"sqrt(-4)", "The square root of a negative number (at column 1)"},
        {"root(-16, 4)", "An even root of a negative number (at column 1)"},
        {"root(8, 0)", "A root's degree must be 1 or more (at column 1)"},
        {"(-3)!", "The factorial of a negative number (at column 5)"},
        {"binomial(-1, 0)", "binomial(n, k) needs n >= 0 (at column 1)"},
    };
    for (const ErrorCase& c : cases) ExpectError<EMathError>(c.text, c.message);
}

// A value computed only when evaluated (too long for the size pass) still gives the error.
// A fault its known operands show is reported before any work, however long the others are.
TEST(Expression, KnownFaultsAreFoundBeforeAnyWork) {
    // Only Size is called, so the error has to come from the size pass. The huge value stands now
    // left, now right of the fault, so neither side may hide it.
    for (const char* text : {"71^159! / 0", "(10^10^12) % (5 - 5)", "10^10^12 + (-5)!", "sqrt(-1) * 10^10^12"})
        EXPECT_THROW(Expression(text).Size(), EMathError) << text;
    // Values past any memory are sized without walking their operations' plans.
    EXPECT_GT(Expression("3*7*71^159!/159!").Size().peakBytes, 1e200);
}

TEST(Expression, ErrorsOfLongValuesComeWhenEvaluated) {
    // Value calls Size before Evaluate, and these checks accept the error from either.
    const std::string longZero = "(10^2000 - 10^2000)";
    EXPECT_THROW(Value("1/" + longZero), EMathError);
    EXPECT_THROW(Value("sqrt(-(10^2000))"), EMathError);
}

// A long text goes once its last literal is read; the operations after it still say where they stand,
// and the estimate no longer counts the text for them. With more of them than places are kept for,
// the text stays.
TEST(Expression, ALongTextGoesAfterItsLastLiteralAndItsPlacesStay) {
    // This literal alone is kFreedTextBytes long, so each text built around it is longer still.
    const std::string a(Expression::kFreedTextBytes, '7');
    // Returns the whole message, so the comparisons below are exact, places included, unlike the
    // prefixes in ExpectError.
    const auto messageOf = [](const std::string& text) {
        try {
            Value(text);
        } catch (const EMathError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(messageOf("3 /\n (" + a + " - " + a + ")"), "Division by zero (at line 1, column 3)");
    EXPECT_EQ(messageOf("root(" + a + ",\n 2 - 2)"), "A root's degree must be 1 or more (at line 1, column 1)");
    // One minus sign more than kPlacesKept. Their parity does not matter where the operand is
    // zero.
    const std::string many(Expression::kPlacesKept + 1, '-');
    EXPECT_EQ(messageOf("3 /\n (" + many + "(" + a + " - " + a + "))"), "Division by zero (at line 1, column 3)");
    EXPECT_EQ(Value("(" + a + " + 3) % 10"), "0");
    // Evaluated directly rather than through Value, since the second call must meet the same
    // object.
    Expression once("(" + a + " + 3) % 10");
    engine::ComputeContext context;
    once.Evaluate(context);
    EXPECT_THROW(once.Evaluate(context), std::logic_error);  // its text is gone

    // The same product twice, the second behind enough minus signs to keep its text. Only the
    // estimates are compared; nothing is multiplied.
    const double freed = Expression("(" + a + ") * (" + a + ")").Size().peakBytes;
    const double kept = Expression(many + "((" + a + ") * (" + a + "))").Size().peakBytes;
    // The two literals take 2·a.size() bytes of text, one for each digit; the factor 0.9 leaves
    // room for other differences between the estimates.
    EXPECT_GE(kept - freed, 0.9 * static_cast<double>(2 * a.size()));
}

TEST(Expression, DeepNestingIsParsedWithoutRecursion) {
    // A parser that recursed at each parenthesis would need a million nested calls here and could
    // exhaust the stack.
    const std::size_t depth = 1000000;
    std::string nested(depth, '(');
    nested += "7";
    nested += std::string(depth, ')');
    EXPECT_EQ(Value(nested), "7");
    // All the parentheses are read before the end is met, one column past the last; the missing
    // number is reported rather than the unclosed '('.
    ExpectError<ESyntaxError>(std::string(depth, '('), "Syntax error at column 1,000,001: the expression ends");
    // An even number of minus signs, so the value stays positive.
    std::string negations(depth, '-');
    EXPECT_EQ(Value(negations + "5"), "5");
}

// The estimate holds the heap's peak, beside the transforms' tables (which the plans add): with the
// operands held through each operation, however short its result, and no operation's scratch held
// through the next.
TEST(Expression, PeakMemoryStaysWithinTheEstimate) {
    for (const char* text : {"1000000! / 999990!", "(7^100000 + 1) % (7^99990 + 3)",
                             "(7^100000 + 1) - (7^99990 + 3)", "(7^60000 + 1) * (7^60000 + 3)",
                             "gcd(7^60000 * 11^5000, 7^40000 * 13^5000)", "sqrt(7^100000)", "-(7^100000)"}) {
        SCOPED_TRACE(text);
        Expression expression(text);
        const Expression::Estimate estimate = expression.Size();
        const HeapPeak held;
        {
            ComputeContext context;
            expression.Evaluate(context);
        }
        const double tables = engine::TwiddleTableBytes(
            static_cast<std::size_t>(estimate.largestDigits / engine::kLimbDigits) + 1);
        EXPECT_LE(held.Bytes(), estimate.peakBytes + tables);
    }
}

TEST(Expression, SizesAreKnownBeforeAnyWork) {
    struct SizeCase {
        const char* text;
        double resultDigits;
        bool largestIsResult;
    };
    const SizeCase cases[] = {
        {"10^10^10", 1e10 + 1, true},  // the exponent is known exactly, the power is not computed
        {"(10^10^10) % 7", 1, false},
        {"2^3", 1, true},
        {"(2^40)!", std::floor(std::lgamma(std::ldexp(1.0, 40) + 1) / std::log(10.0)) + 1, true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Expression::Estimate estimate = Expression(c.text).Size();
        EXPECT_NEAR(estimate.resultDigits, c.resultDigits, 1e-6 * c.resultDigits);
        EXPECT_EQ(estimate.largestIsResult, c.largestIsResult);
        EXPECT_GE(estimate.peakBytes, 0.4 * estimate.largestDigits);
    }
    // Checked, a quotient comes with its remainder, and its planned work is the remainder's.
    const double quotient = Expression("(10^2000000+1)/(10^1000000+3)").Size().work,
                 checked = Expression("(10^2000000+1)/(10^1000000+3)").Size(true).work,
                 remainder = Expression("(10^2000000+1)%(10^1000000+3)").Size().work;
    EXPECT_LT(quotient, checked);
    EXPECT_DOUBLE_EQ(checked, remainder);
    // A binomial of known operands is sized by the route it takes: by the primes up to 2·10^8 here, not by
    // the division by m! that an n of 2^64 or more would take.
    const Expression binomial("binomial(200000000, 100000000)");
    const auto resultLimbs = static_cast<std::size_t>(std::ceil(binomial.Size().resultDigits / 9));
    const double route = engine::BinomialPeakBytes(resultLimbs, 2e8, 1e8),
                 most = engine::BinomialPeakBytes(resultLimbs);
    EXPECT_GE(binomial.Size().peakBytes, route);
    EXPECT_LT(binomial.Size().peakBytes, (route + most) / 2);
    // The bounds are never below the value's digits.
    for (const char* text : {"99999*99999", "10^2000-1", "(10^1500+7)*(10^1500+9)", "binomial(3000, 1500)",
                             "gcd(10^2000, 10^1999)", "sqrt(10^2001)", "1500!"}) {
        SCOPED_TRACE(text);
        std::string value = Value(text);
        EXPECT_GE(Expression(text).Size().resultDigits, static_cast<double>(value.size()));
    }
}

// Random big operands of both signs against GMP, every step checked.
TEST(Expression, BigOperandsAgreeWithGmp) {
    const unsigned seed = TestSeed();
    // Puts the seed into each failure's message, so that the same operands can be drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The first digit is 1 to 9, so the length is exact and the number is never zero; a divisor
    // made here cannot cause a division by zero.
    const auto number = [&](std::size_t digits) {
        std::string text = random() % 2 ? "-" : "";
        text += static_cast<char>('1' + random() % 9);
        for (std::size_t i = 1; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    for (const std::size_t lengths : {1u, 9u, 10u, 100u, 3000u, 20000u}) {
        for (int round = 0; round < 3; ++round) {
            // The dividend has one, two or three times the divisor's digits, so quotients run from
            // zero or a single digit to about twice the divisor's length.
            const std::string a = number(lengths * (1 + random() % 3)), b = number(lengths);
            for (const char op : {'+', '-', '*', '/', '%'}) {
                SCOPED_TRACE(std::string(1, op) + " at " + std::to_string(lengths) + " digits");
                // The parentheses keep a minus sign with its operand.
                EXPECT_EQ(Value("(" + a + ")" + op + "(" + b + ")", true), GmpOperation(a, op, b));
            }
            EXPECT_EQ(Value("gcd(" + a + ", " + b + ")", true), GmpOperation(a, 'g', b));
        }
    }
}

}  // namespace
