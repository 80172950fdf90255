// Integer expressions: parsed into postfix order without recursion, sized before any long work, evaluated exactly.
//
// Grammar, loosest binding first: `+` `-` (left); `*` `/` `%` (left); unary `-` `+`;
// `^` (right; its exponent may carry a unary sign, so 2^-1 is 2^(-1)); postfix `!`;
// then decimal literals of any length, parentheses and the functions sqrt(x),
// root(x, k), gcd(a, b), binomial(n, k) and abs(x). So -2^2 is -4 and 2^3! is 2^6.
// Blanks (space, tab, newline, carriage return) may stand between any two tokens.
//
// `/` truncates toward zero and `%` has the dividend's sign: a = (a/b)·b + a%b.
// a^b with b < 0 is 1/a^|b| truncated (0 but for a = ±1; 0^b is a division by zero).
// sqrt(x) = ⌊√x⌋, root(x, k) = ⌊x^(1/k)⌋ (k >= 1; an odd root of a negative x is
// -root(-x, k)), gcd(a, b) >= 0, binomial(n, k) = 0 for k < 0 or k > n (n >= 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ComputeContext.h"
#include "Exception.h"
#include "Integer.h"

// An expression that does not parse; the message names the place and quotes what stands there.
class ESyntaxError : public Exception {
public:
    using Exception::Exception;
};

// An operation with no integer value: division by zero, an even root or the factorial of a negative number.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

class Expression {
public:
    enum class Op : std::uint8_t {
        Number, Add, Subtract, Multiply, Divide, Remainder, Power, Negate, Factorial,
        Sqrt, Root, Gcd, Binomial, Abs
    };
    struct Node {
        Op op;
        std::size_t begin;   // where its token starts in the text
        std::size_t length;  // a literal's digits; 0 for an operator
    };

    // Parses the text (kept: literals are read from it when evaluated). Throws
    // ESyntaxError with the line and column of the fault.
    explicit Expression(std::string text);

    // What evaluation needs, worked out before any long work. Values of up to
    // kExactDigits digits are computed at once, so that an exponent, a factorial's n
    // or a divisor that is a small constant is known exactly; a fault among them
    // (division by zero, ...) throws EMathError here.
    struct Estimate {
        double resultDigits = 0;   // at most, the sign not counted
        double largestDigits = 0;  // the longest value on the way, the result included
        bool largestIsResult = true;
        double peakBytes = 0;      // the values held at once and the largest operation's scratch
        double work = 0;           // in the units of TransformWork
    };
    // `checked`: evaluated with a StepCheck, each quotient comes with its remainder (the check reads it).
    Estimate Size(bool checked = false) const;
    static constexpr double kExactDigits = 1000;

    // A check of one operation's result against its operands, run after each
    // operation when asked: it throws when the result is wrong.
    // `companion` is the remainder that came with a quotient, or the quotient with a remainder.
    using StepCheck = std::function<void(Op op, const std::vector<const engine::Integer*>& operands,
                                         const engine::Integer& result, const engine::Integer* companion,
                                         engine::ComputeContext& context)>;

    // The exact value, under the context (cancel, progress, scratch). Throws EMathError.
    // A long text (kFreedTextBytes) with few operations after its last literal (kPlacesKept)
    // gives its memory back when that literal is read, their places in it kept for the
    // messages, so that the operations run without it; such an expression evaluates once
    // (again throws std::logic_error).
    engine::Integer Evaluate(engine::ComputeContext& context, const StepCheck& check = {});
    static constexpr std::size_t kFreedTextBytes = std::size_t{1} << 20, kPlacesKept = 4096;

    const std::vector<Node>& Nodes() const { return nodes_; }
    // Operands an operation takes.
    static int Arity(Op op);
    // The name the messages use: "sqrt", "/", ...
    static const char* Name(Op op);

private:
    // The node of the last literal (nodes_.size() for none), and whether Evaluate frees the text there.
    std::size_t LastLiteral() const;
    bool FreesText() const;

    std::string text_;
    std::vector<Node> nodes_;  // postfix order
    bool textFreed_ = false;
};

// The text without the blanks that may stand around an expression (standard input's last newline, say).
std::string_view WithoutOuterBlanks(std::string_view text);

// The integer of one operation on its operands, as Evaluate applies it; the
// operands in the order written. Throws EMathError where it has no value.
engine::Integer ApplyOperation(Expression::Op op, const std::vector<const engine::Integer*>& operands,
                               engine::ComputeContext& context);
