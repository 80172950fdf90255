// The shunting-yard parse into postfix nodes, the size pass and the evaluation on a stack of values.
#include "Expression.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "Convert.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "Division.h"
#include "Factorial.h"
#include "Gcd.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "Powers.h"
#include "WorkWeights.h"

using engine::Integer;
using engine::Limbs;
using Op = Expression::Op;

namespace {

// Stands for a size with no usable bound. It is above kCostedDigits, so Size skips OperationCost
// for it, and once it has entered the peak or the largest size no later value compares greater.
constexpr double kInfinite = std::numeric_limits<double>::infinity();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// Line breaks count as blanks here, so an expression may span several lines; the IsBlank of
// Convert.cpp takes spaces and tabs only.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "line 2, column 5", or "column 5" in a text of one line; columns count characters, not bytes.
// Where() of each of the positions, in one pass over the text.
std::vector<std::string> Places(const std::string& text, const std::vector<std::size_t>& positions) {
    // The line number is given only when the text has a line break, even if the position itself is
    // on the first line.
    const bool lines = text.find('\n') != std::string::npos;
    std::vector<std::size_t> order(positions.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting the indices rather than the positions lets one forward scan serve them all, while
    // each answer still lands in the caller's order through places[k].
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return positions[x] < positions[y]; });
    std::vector<std::string> places(positions.size());
    std::size_t i = 0, line = 1, column = 1;
    for (const std::size_t k : order) {
        // i, line and column carry over from one position to the next, so the text is scanned once
        // in all. The clamp bounds a position past the end; one at text.size(), used for errors at
        // the end of the text, gets the column after the last character.
        for (const std::size_t at = std::min(positions[k], text.size()); i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                // Continuation bytes (10xxxxxx) do not advance the column: in "é+" the plus sign
                // is at byte 2 but in column 2, as é takes two bytes and counts once.
                ++column;
            }
        }
        const std::string columnText = "column " + Grouped(column);
        places[k] = lines ? "line " + Grouped(line) + ", " + columnText : columnText;
    }
    return places;
}

std::string Where(const std::string& text, std::size_t at) { return Places(text, {at})[0]; }

// The token at `at` for a message: one character (a whole UTF-8 sequence), a word or a number, quoted.
std::string TokenAt(const std::string& text, std::size_t at) {
    // `at` must lie inside the text, as text[at] is read next; the parser calls this only after it
    // has ruled out the end.
    std::size_t end = at + 1;
    if (IsLetter(text[at]) || IsDigit(text[at])) {
        while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end]))) ++end;
    } else {
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return QuoteForMessage(text.substr(at, end - at));
}

struct Function {
    const char* name;
    Op op;
    int arity;
};
// The parser matches these names exactly, case included, and takes the number of arguments from
// here. Arity() must agree with this table, since Size and Evaluate pop by Arity().
constexpr Function kFunctions[] = {{"sqrt", Op::Sqrt, 1},         {"root", Op::Root, 2}, {"gcd", Op::Gcd, 2},
                                   {"binomial", Op::Binomial, 2}, {"abs", Op::Abs, 1}};

// Binding of the binary operators and of unary minus; ^ alone groups to the right.
int Precedence(Op op) {
    // Negate stands between the products and the power: -2^2 is -(2^2), while -2*3 is (-2)*3. The
    // zero is for operations that do not wait on the parser's stack as operators.
    switch (op) {
        case Op::Add:
        case Op::Subtract:
            return 1;
        case Op::Multiply:
        case Op::Divide:
        case Op::Remainder:
            return 2;
        case Op::Negate:
            return 3;
        case Op::Power:
            return 4;
        default:
            return 0;
    }
}

// No value means that c is no binary operator; the parser then tries ')' and ',' before it reports
// an error.
std::optional<Op> BinaryOperator(char c) {
    switch (c) {
        case '+':
            return Op::Add;
        case '-':
            return Op::Subtract;
        case '*':
            return Op::Multiply;
        case '/':
            return Op::Divide;
        case '%':
            return Op::Remainder;
        case '^':
            return Op::Power;
        default:
            return std::nullopt;
    }
}

// An entry of the parser's operator stack: an operator waiting for its right operand,
// an open parenthesis, or a function call's parenthesis with its arguments so far.
struct Pending {
    enum class Kind { Operator, Parenthesis, Call } kind;
    // For a plain parenthesis this is a placeholder, Op::Number, which is not read.
    Op op;  // the operator or the function
    // Byte offset in the text. It becomes the node's position, from which later errors of the
    // operation are located.
    std::size_t at;
    // Starts at 1 because each comma adds one. A call with nothing between its parentheses does
    // not get as far as this count: its ')' comes where an operand is expected and fails there.
    int arguments = 1;
    int arity = 0;
};

// The limbs of |a| as a double (infinity when too large).
double Magnitude(const Integer& a) {
    double x = 0;
    // Horner's rule from the most significant limb, which is stored last. The result is rounded,
    // so it serves estimates and not exact arithmetic.
    for (std::size_t i = a.magnitude.size(); i-- > 0;) x = x * engine::kBase + a.magnitude[i];
    return x;
}

// Decimal digits of |a| (at least 1).
double Digits(const Integer& a) {
    // Zero is answered first, so that the lines below can rely on a nonzero top limb.
    if (a.IsZero()) return 1;
    // Limbs below the top one count in full, the top one by its own digits: 12345678901 is the
    // limbs 12 and 345678901, so 9 + 2 = 11.
    double digits = static_cast<double>(engine::kLimbDigits) * static_cast<double>(a.magnitude.size() - 1);
    for (engine::Limb top = a.magnitude.back(); top > 0; top /= 10) ++digits;
    return digits;
}

double LimbsOf(double digits) { return std::ceil(digits / engine::kLimbDigits); }
// Four bytes a limb plus a fixed 32 for each value: 20 digits take 3 limbs, so 44 bytes, and
// BytesOf(0) is 32.
double BytesOf(double digits) { return 4 * LimbsOf(digits) + 32; }

// log10 of n! for n >= 0.
double Log10Factorial(double n) { return std::lgamma(n + 1) / std::log(10.0); }

bool FitsUint64(const Integer& a) { return a.magnitude.size() <= 2; }  // below 10^18

Integer SmallInteger(std::uint64_t value) { return engine::MakeInteger(false, engine::FromSmall(value)); }

// The lowest limb decides, because the base 10^9 is even and the higher limbs add only even
// amounts.
bool IsOdd(const Integer& a) { return !a.IsZero() && a.magnitude[0] % 2 == 1; }

}  // namespace

// The result is a view into the caller's characters, so they must outlive it. A text of blanks
// alone gives an empty view.
std::string_view WithoutOuterBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// How many values an operation takes off the stack in Size and Evaluate. A new operation with one
// operand must be listed here; the default would make it take two.
int Expression::Arity(Op op) {
    switch (op) {
        case Op::Number:
            return 0;
        case Op::Negate:
        case Op::Factorial:
        case Op::Sqrt:
        case Op::Abs:
            return 1;
        default:
            return 2;
    }
}

// Unary minus gets a name of its own, so that it can be told from subtraction.
const char* Expression::Name(Op op) {
    switch (op) {
        case Op::Number:
            return "number";
        case Op::Add:
            return "+";
        case Op::Subtract:
            return "-";
        case Op::Multiply:
            return "*";
        case Op::Divide:
            return "/";
        case Op::Remainder:
            return "%";
        case Op::Power:
            return "^";
        case Op::Negate:
            return "unary -";
        case Op::Factorial:
            return "!";
        case Op::Sqrt:
            return "sqrt";
        case Op::Root:
            return "root";
        case Op::Gcd:
            return "gcd";
        case Op::Binomial:
            return "binomial";
        case Op::Abs:
            return "abs";
    }
    return "?";
}

// One pass turns the text into postfix nodes: operands go straight to nodes_, operators wait on
// `stack` until their right operand is complete. For 2+3*4 the nodes are 2 3 4 * +. Nodes hold
// offsets into text_, not copies of it. Any fault throws ESyntaxError; a text that passes leaves
// exactly one value when its nodes are evaluated.
Expression::Expression(std::string text) : text_(std::move(text)) {
    const std::string& s = text_;
    const auto fail = [&](std::size_t at, const std::string& what) {
        // Ends the parse by throwing. The code after each call of fail relies on this, for
        // instance when it dereferences `function` or reads stack.back().
        throw ESyntaxError("Syntax error at " + Where(s, at) + ": " + what + ".");
    };
    std::vector<Pending> stack;
    // True where a value must come next: at the start and after an operator, '(' or ','. It
    // decides whether '-' is a sign or a subtraction, and whether '(' or ')' is allowed.
    bool expectOperand = true;
    // Moves operators that bind at least as tightly as `op` from the stack to the output.
    const auto popFor = [&](Op op) {
        // An open parenthesis or call is not of kind Operator, so it stops the loop and shields
        // the operators outside it.
        while (!stack.empty() && stack.back().kind == Pending::Kind::Operator) {
            const int top = Precedence(stack.back().op), mine = Precedence(op);
            // Equal precedence pops, which groups to the left: 2-3-4 is (2-3)-4. For ^ it does
            // not, so 2^3^2 becomes 2 3 2 ^ ^, which is 2^9 = 512.
            if (top < mine || (top == mine && op == Op::Power)) break;
            nodes_.push_back({stack.back().op, stack.back().at, 0});
            stack.pop_back();
        }
    };
    const auto popOperators = [&] {
        while (!stack.empty() && stack.back().kind == Pending::Kind::Operator) {
            nodes_.push_back({stack.back().op, stack.back().at, 0});
            stack.pop_back();
        }
    };
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i == s.size()) break;
        const char c = s[i];
        const std::size_t at = i;
        if (expectOperand) {
            if (IsDigit(c)) {
                while (i < s.size() && IsDigit(s[i])) ++i;
                // Only the place and length of the literal are kept; its digits are converted in
                // Size or Evaluate, so text_ must stay intact until then.
                nodes_.push_back({Op::Number, at, i - at});
                expectOperand = false;
            } else if (c == '(') {
                stack.push_back({Pending::Kind::Parenthesis, Op::Number, at});
                ++i;
            } else if (c == '-') {
                // Pushed without popFor, since a sign has no left operand and the operator before
                // it is still waiting. In 2^-3 the ^ stays below the minus, giving the nodes 2 3
                // unary- ^.
                stack.push_back({Pending::Kind::Operator, Op::Negate, at});
                ++i;
            } else if (c == '+') {
                // No node is made and an operand is still expected, so 2 + + 3 is accepted and 2 +
                // alone is not.
                ++i;  // a unary plus changes nothing
            } else if (IsLetter(c)) {
                while (i < s.size() && (IsLetter(s[i]) || IsDigit(s[i]))) ++i;
                const std::string name = s.substr(at, i - at);
                const auto function = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                                   [&](const Function& f) { return name == f.name; });
                if (function == std::end(kFunctions))
                    fail(at, "unknown name " + QuoteForMessage(name) +
                                 " (the functions are sqrt, root, gcd, binomial and abs)");
                while (i < s.size() && IsBlank(s[i])) ++i;
                // Reported at i, where the parenthesis was expected, which may be the end of the
                // text.
                if (i == s.size() || s[i] != '(') fail(i, name + " needs its arguments in parentheses");
                // The call's entry doubles as its open parenthesis; the '(' gets no entry of its
                // own.
                stack.push_back({Pending::Kind::Call, function->op, at, 1, function->arity});
                ++i;
            } else {
                fail(at, TokenAt(s, at) + " where a number, '(' or a function was expected");
            }
            continue;
        }
        if (c == '!') {
            // The operand of a postfix ! is already complete in nodes_, so it skips the stack and
            // binds tighter than every operator: 2^3! is 2^(3!), -3! is -(3!), and 3!! is (3!)!.
            // expectOperand stays false.
            nodes_.push_back({Op::Factorial, at, 0});
            ++i;
        } else if (const auto op = BinaryOperator(c)) {
            // Operators that bind tighter or come first among equals must reach nodes_ before this
            // one is pushed, or they would be applied after it.
            popFor(*op);
            stack.push_back({Pending::Kind::Operator, *op, at});
            expectOperand = true;
            ++i;
        } else if (c == ')' || c == ',') {
            // Finishes the argument or group that ends here. What is then on top, if anything, is
            // the parenthesis or call that encloses it.
            popOperators();
            if (stack.empty()) fail(at, c == ')' ? "')' without its '('" : "',' outside a function's parentheses");
            Pending& open = stack.back();
            if (c == ',') {
                if (open.kind != Pending::Kind::Call) fail(at, "',' outside a function's parentheses");
                // Counted at the comma, so an argument too many is reported at the comma before
                // it: gcd(1,2,3) fails at its second comma.
                if (++open.arguments > open.arity)
                    fail(at, std::string(Name(open.op)) + " takes " + std::to_string(open.arity) +
                                 (open.arity == 1 ? " argument" : " arguments"));
                expectOperand = true;
            } else {
                if (open.kind == Pending::Kind::Call) {
                    if (open.arguments != open.arity)
                        fail(at, std::string(Name(open.op)) + " takes " + std::to_string(open.arity) +
                                     (open.arity == 1 ? " argument" : " arguments"));
                    // The function follows its arguments in nodes_, as postfix order needs. A
                    // plain parenthesis leaves no node.
                    nodes_.push_back({open.op, open.at, 0});
                }
                // `open` refers to this entry and must not be used after the pop. expectOperand is
                // still false: a closed group is a value that an operator or ! may follow.
                stack.pop_back();
            }
            ++i;
        } else {
            fail(at, TokenAt(s, at) + " where an operator or the end was expected");
        }
    }
    // Tested before expectOperand, which is also true for an empty text and would give the less
    // fitting message.
    if (nodes_.empty() && stack.empty()) fail(0, "the expression is empty");
    if (expectOperand) fail(s.size(), "the expression ends where a number was expected");
    popOperators();
    // With the operators gone, only open parentheses and calls can be left; the innermost one is
    // reported.
    if (!stack.empty()) fail(stack.back().at, "'(' is never closed");
}

Integer ApplyOperation(Op op, const std::vector<const Integer*>& operands, engine::ComputeContext& context) {
    // The operands come in written order, a the left or first one; b is null for operations of one
    // operand. Faults are thrown as EMathError without a position, which Size and Evaluate each
    // add.
    const Integer& a = *operands[0];
    const Integer* b = operands.size() > 1 ? operands[1] : nullptr;
    switch (op) {
        case Op::Number:
            break;
        case Op::Add:
            return engine::Add(a, *b, context);
        case Op::Subtract:
            return engine::Subtract(a, *b, context);
        case Op::Multiply:
            return engine::Multiply(a, *b, context);
        case Op::Divide:
        case Op::Remainder: {
            if (b->IsZero()) throw EMathError("Division by zero");
            if (op == Op::Divide) return engine::QuotientTruncating(a, *b, context);
            return std::move(engine::DivideTruncating(a, *b, context).remainder);
        }
        case Op::Power: {
            // Compares the magnitude, so it holds for -1 as well as 1.
            const bool aIsOne = a.magnitude == Limbs{1};
            if (b->negative) {
                if (a.IsZero()) throw EMathError("Division by zero: 0 to a negative power");
                // With a negative exponent and |a| above 1 the value lies strictly between -1 and
                // 1 and is cut to 0. What remains is 1 or -1, whose sign follows the exponent's
                // parity: (-1)^-3 is -1.
                if (!aIsOne) return {};
                return engine::MakeInteger(a.negative && IsOdd(*b), {1});
            }
            // Comes before the test of the base, so 0^0 is 1.
            if (b->IsZero()) return SmallInteger(1);
            // Handled before the limit on the exponent, so 1 to the power 10^30 has a value
            // although 10^30 does not fit.
            if (a.IsZero() || aIsOne) return engine::MakeInteger(a.negative && IsOdd(*b), a.magnitude);
            if (!FitsUint64(*b)) throw EMathError("The power is too large");
            const std::uint64_t e = engine::ToWord(*b);
            // The power is taken on the magnitude and the sign set from the exponent's parity:
            // (-2)^3 is 2^3 = 8 made negative.
            return engine::MakeInteger(a.negative && e % 2 == 1, engine::Power(a.magnitude, e, context));
        }
        case Op::Negate:
            return engine::Negate(a);
        case Op::Factorial: {
            if (a.negative) throw EMathError("The factorial of a negative number");
            // The size is tested first, so ToWord sees at most two limbs. The largest argument
            // accepted is 4294967295.
            if (!FitsUint64(a) || engine::ToWord(a) > UINT32_MAX) throw EMathError("The factorial is too large");
            const engine::FactorialParts parts = engine::Factorial(static_cast<std::uint32_t>(engine::ToWord(a)), context);
            // The factorial comes as a significant part and a count of trailing zeros; shifting up
            // by that many decimal digits joins them into one integer.
            return engine::MakeInteger(false, engine::ShiftUpDigits(parts.significant, parts.trailingZeros, context));
        }
        case Op::Sqrt:
            if (a.negative) throw EMathError("The square root of a negative number");
            return engine::MakeInteger(false, engine::Root(a.magnitude, 2, context));
        case Op::Root: {
            if (b->negative || b->IsZero()) throw EMathError("A root's degree must be 1 or more");
            // A degree beyond 64 bits leaves only 0 and 1 for any x that memory holds.
            const std::uint64_t k = FitsUint64(*b) ? engine::ToWord(*b) : UINT64_MAX;
            if (a.negative && k % 2 == 0) throw EMathError("An even root of a negative number");
            return engine::MakeInteger(a.negative, engine::Root(a.magnitude, k, context));
        }
        case Op::Gcd:
            return engine::MakeInteger(false, engine::Gcd(a.magnitude, b->magnitude, context));
        case Op::Binomial: {
            if (a.negative) throw EMathError("binomial(n, k) needs n >= 0");
            // Outside 0 <= k <= n the coefficient is 0, and engine::Binomial is called only inside
            // that range.
            if (b->negative || engine::Compare(b->magnitude, a.magnitude) > 0) return {};
            return engine::MakeInteger(false, engine::Binomial(a.magnitude, b->magnitude, context));
        }
        case Op::Abs:
            return engine::Abs(a);
    }
    return {};
}

namespace {

// Values longer than this (four terabytes of limbs) are refused by their own size; their
// operations' costs are not worked out, as the plans for them would take long to walk.
constexpr double kCostedDigits = 1e13;

// What the size pass knows of a value: its digits at most, and the value itself when short.
struct Sized {
    // An upper bound while `exact` is empty; for an operation that was carried out it is the true
    // count.
    double digits;
    std::optional<Integer> exact;
};

// Digits at most of op's result, from its operands' sizes (and values where known).
double ResultDigits(Op op, const std::vector<const Sized*>& in) {
    const Sized& a = *in[0];
    const Sized* b = in.size() > 1 ? in[1] : nullptr;
    switch (op) {
        case Op::Number:
            return a.digits;
        case Op::Add:
        case Op::Subtract:
            // One more digit for a carry: 999 + 1 has 4 digits.
            return std::max(a.digits, b->digits) + 1;
        case Op::Multiply:
            return a.digits + b->digits;
        case Op::Divide:
            // The longest quotient has the smallest divisor: 999 / 1 has 3 - 1 + 1 = 3 digits. A
            // zero quotient still counts one digit.
            return std::max(1.0, a.digits - b->digits + 1);
        case Op::Remainder:
        case Op::Gcd:
            return std::min(a.digits, b->digits);
        case Op::Power: {
            const bool small = a.exact && engine::Compare(a.exact->magnitude, Limbs{1}) <= 0;
            if (small) return 1;
            if (!b->exact) return kInfinite;  // an exponent of over a thousand digits
            // The result is 0, 1 or -1, as in ApplyOperation; a zero base has been handled as
            // small just above.
            if (b->exact->negative) return 1;
            const double e = Magnitude(*b->exact);
            const double log = a.exact ? std::log10(Magnitude(*a.exact)) : a.digits;
            // For 2^100 this is 100 · 0.30103 = 30.1, so 31 digits.
            return std::floor(e * log) + 1;
        }
        case Op::Negate:
        case Op::Abs:
            return a.digits;
        case Op::Factorial:
            if (!a.exact) return kInfinite;
            // For 10! the logarithm is 6.56, which gives the 7 digits of 3628800.
            return std::floor(Log10Factorial(Magnitude(*a.exact))) + 1;
        case Op::Sqrt:
            return std::floor(a.digits / 2) + 1;
        case Op::Root:
            if (!b->exact) return 1;
            return std::floor(a.digits / std::max(1.0, Magnitude(*b->exact))) + 1;
        case Op::Binomial: {
            if (!b->exact) return kInfinite;
            const double k = Magnitude(*b->exact);
            if (!a.exact) return std::ceil(k * a.digits) + 1;
            const double n = Magnitude(*a.exact), m = std::min(k, n - k);
            // k is above n, so the coefficient is 0 and takes one digit.
            if (m < 0) return 1;
            // From about 10^15 on, the logarithms pass 10^16, where neighbouring doubles are 2
            // apart, so their difference would no longer give a digit count. The bound n^m takes
            // over there. For binomial(10, 3) the difference is log10 120 = 2.08, so 3 digits.
            if (n < 1e15) return std::floor(Log10Factorial(n) - Log10Factorial(m) - Log10Factorial(n - m)) + 1;
            return std::ceil(m * a.digits) + 1;
        }
    }
    return kInfinite;
}

// The scratch and the work of op on operands of these digits giving `result` digits.
struct Cost {
    double bytes = 0;
    double work = 0;
    bool holdsResult = false;  // bytes counts the result (the engine's estimates of roots, n! and binomials)
};
// `remainder`: a quotient comes with its remainder.
Cost OperationCost(Op op, const std::vector<const Sized*>& in, double result, bool remainder) {
    // Lengths past any memory are cut to 10^15 limbs: the refusal follows from the values' own sizes.
    const auto limbs = [](double digits) { return static_cast<std::size_t>(std::min(LimbsOf(digits), 1e15)); };
    const double la = LimbsOf(in[0]->digits), lb = in.size() > 1 ? LimbsOf(in[1]->digits) : 0;
    const std::size_t lr = limbs(result);
    switch (op) {
        case Op::Multiply: {
            const std::size_t na = limbs(in[0]->digits), nb = limbs(in[1]->digits);
            const engine::MultiplyBytes scratch = engine::MultiplyScratch(na, nb);
            return {scratch.arena + scratch.rest,
                    engine::MultiplyWork(static_cast<double>(na), static_cast<double>(nb))};
        }
        case Op::Divide:
        case Op::Remainder:
            // The last argument says whether the remainder is wanted: it is for %, and for / when
            // the quotient is to be checked.
            return {engine::DivisionPeakBytes(limbs(in[0]->digits), limbs(in[1]->digits)),
                    engine::DivisionWork(limbs(in[0]->digits), limbs(in[1]->digits),
                                         remainder || op == Op::Remainder)};
        case Op::Power:
            return {engine::PowerPeakBytes(lr, limbs(in[0]->digits)), engine::PowerWork(lr)};
        case Op::Factorial: {
            // Reading `exact` needs no test: without it ResultDigits gives infinity and Size does
            // not call this function. The cap keeps the conversion to 32 bits defined for larger
            // n.
            const auto n = static_cast<std::uint32_t>(std::min(Magnitude(*in[0]->exact), 4294967295.0));
            return {engine::FactorialPeakBytes(n), engine::FactorialWork(n), true};
        }
        case Op::Sqrt:
        case Op::Root: {
            // The cap at 10^18 keeps the conversion to 64 bits defined; a degree that is not known
            // is taken as 2^62.
            const std::uint64_t k = op == Op::Sqrt ? 2
                                    : in[1]->exact ? static_cast<std::uint64_t>(std::min(Magnitude(*in[1]->exact), 1e18))
                                                   : std::uint64_t{1} << 62;
            // A degree of 0 is raised to 1 for the estimate; ApplyOperation is what refuses it.
            return {engine::RootPeakBytes(limbs(in[0]->digits), std::max<std::uint64_t>(k, 1)),
                    engine::RootWork(limbs(in[0]->digits), std::max<std::uint64_t>(k, 1)), true};
        }
        case Op::Gcd:
            return {engine::GcdPeakBytes(limbs(std::max(in[0]->digits, in[1]->digits))),
                    engine::GcdWork(limbs(std::max(in[0]->digits, in[1]->digits)))};
        case Op::Binomial: {
            // The route n and m take where both are known.
            double n = -1, m = -1;
            if (in[0]->exact && in[1]->exact) {
                // Both stay -1 when either operand is unknown. Otherwise m is the smaller of k and
                // n - k, as binomial(n, k) equals binomial(n, n - k), and 0 when k is above n.
                n = Magnitude(*in[0]->exact);
                m = std::max(0.0, std::min(Magnitude(*in[1]->exact), n - Magnitude(*in[1]->exact)));
            }
            return {engine::BinomialPeakBytes(lr, n, m), engine::BinomialWork(lr, n, m), true};
        }
        default:
            // Addition, subtraction, negation and absolute value: one pass over the limbs read and
            // written, with no scratch.
            return {0, engine::Weights().linear * (la + lb + static_cast<double>(lr))};
    }
}

}  // namespace

// Runs through the nodes in the order Evaluate will, but with sizes on the stack in place of long
// values. Short operations are really carried out, so their results are exact and faults such as
// 1/0 throw EMathError here already. `checked` must tell whether Evaluate will get a check, as a
// quotient then costs its remainder too.
Expression::Estimate Expression::Size(bool checked) const {
    engine::ComputeContext context(engine::ComputeOptions{1});
    Estimate estimate;
    std::vector<Sized> stack;
    // Bytes held between operations: the text and the values on the stack.
    double live = BytesOf(0) + static_cast<double>(text_.size());  // the text, held to the last literal
    const std::size_t last = LastLiteral();
    // The same rule Evaluate follows, so the text leaves the count at the step where it leaves
    // memory.
    const bool frees = FreesText();
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        const Node& node = nodes_[n];
        const int arity = Arity(node.op);
        Sized result;
        Cost cost;
        if (node.op == Op::Number) {
            const std::string_view digits(text_.data() + node.begin, node.length);
            // Leading zeros do not count, but one digit stays: "007" gives 2, so 1 digit; for
            // "000" the search finds nothing and the minimum gives 2 as well. A literal has at
            // least one digit, so size() - 1 cannot wrap.
            const std::size_t firstNonZero = std::min(digits.find_first_not_of('0'), digits.size() - 1);
            result.digits = static_cast<double>(digits.size() - firstNonZero);
            if (result.digits <= kExactDigits)
                result.exact = engine::MakeInteger(false, engine::FromDecimal(digits, context));
            cost.work = engine::Weights().decimal * LimbsOf(result.digits);
        } else {
            std::vector<const Sized*> in;
            // Deepest first, which is written order. The pointers hold because the stack does not
            // change until the operands are popped below.
            for (int k = arity; k > 0; --k) in.push_back(&stack[stack.size() - static_cast<std::size_t>(k)]);
            result.digits = ResultDigits(node.op, in);
            const bool allExact = std::all_of(in.begin(), in.end(), [](const Sized* s) { return s->exact.has_value(); });
            // A fault that known operands already show is reported at once, whatever the others' size.
            const auto knownNegative = [&](std::size_t i) { return in[i]->exact && in[i]->exact->negative; };
            const bool knownFault =
                ((node.op == Op::Divide || node.op == Op::Remainder) && in[1]->exact && in[1]->exact->IsZero()) ||
                ((node.op == Op::Factorial || node.op == Op::Sqrt) && knownNegative(0));
            // Both conditions matter: short operands can have a result far too long to compute
            // here, such as 9^999999.
            if (knownFault || (allExact && result.digits <= kExactDigits)) {
                const Integer unknown;  // stands for a long operand beside a known fault; never read for a value
                std::vector<const Integer*> values;
                for (const Sized* s : in) values.push_back(s->exact ? &*s->exact : &unknown);
                try {
                    result.exact = ApplyOperation(node.op, values, context);
                } catch (const EMathError& e) {
                    throw EMathError(std::string(e.what()) + " (at " + Where(text_, node.begin) + ")");
                }
                // Replaces the bound by the true count, so later estimates do not build on its
                // slack.
                result.digits = Digits(*result.exact);
            } else if (std::max(result.digits, std::max(in[0]->digits, in.back()->digits)) <= kCostedDigits) {
                // Reached only when the operands and the result are within kCostedDigits; beyond
                // it the cost stays zero and the size alone speaks.
                cost = OperationCost(node.op, in, result.digits, checked);
            }
        }
        // The operands are held through the operation, beside its own bytes (which the engine's
        // estimates count besides its operands) and its result; where those bytes count the result (n!,
        // whose copy shifted by its factors of ten comes once they are given back), the result twice.
        const double resultBytes = BytesOf(result.digits);
        estimate.peakBytes = std::max(
            estimate.peakBytes,
            live + (cost.holdsResult ? std::max(cost.bytes, 2 * resultBytes) : cost.bytes + resultBytes));
        // The operands leave the count after the peak is taken, since they are still held while
        // the operation runs.
        for (int k = 0; k < arity; ++k) {
            live -= BytesOf(stack.back().digits);
            stack.pop_back();
        }
        estimate.work += cost.work;
        // On a tie the later value wins, so a final result as long as an earlier value is the one
        // flagged.
        if (result.digits >= estimate.largestDigits) {
            estimate.largestDigits = result.digits;
            estimate.largestIsResult = n + 1 == nodes_.size();
        }
        live += BytesOf(result.digits);
        if (n == last && frees) live -= static_cast<double>(text_.size());  // read, it goes
        stack.push_back(std::move(result));
    }
    estimate.resultDigits = stack.back().digits;
    // The result still has to be turned into decimal text, which is charged like the reading of a
    // literal of its length.
    estimate.work += engine::Weights().decimal * LimbsOf(estimate.resultDigits);
    return estimate;
}

// After this node the digits in the text are no longer needed, only the places of operations for
// messages. Without a literal it returns nodes_.size().
std::size_t Expression::LastLiteral() const {
    for (std::size_t n = nodes_.size(); n > 0; --n)
        if (nodes_[n - 1].op == Op::Number) return n - 1;
    return nodes_.size();
}

bool Expression::FreesText() const {
    const std::size_t last = LastLiteral();
    // The text must be long enough to be worth freeing and the operations after the last literal
    // few enough to keep a place for each. `last < nodes_.size()` comes before the subtraction,
    // which would wrap without a literal.
    return text_.size() >= kFreedTextBytes && last < nodes_.size() && nodes_.size() - last - 1 <= kPlacesKept;
}

Integer Expression::Evaluate(engine::ComputeContext& context, const StepCheck& check) {
    // A run that frees the text can happen once; where FreesText() is false, Evaluate may be
    // called again.
    if (textFreed_) throw std::logic_error("an expression whose text is gone is evaluated again");
    const std::size_t last = LastLiteral();
    const bool frees = FreesText();
    std::vector<std::string> placesAfter;  // Where() of the operations after the last literal, once the text is gone
    const auto where = [&](std::size_t n) {
        // Past the last literal the text is empty, so the stored place is used; entry 0 belongs to
        // node last + 1.
        return frees && n > last ? placesAfter[n - last - 1] : Where(text_, nodes_[n].begin);
    };
    std::vector<Integer> stack;
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        const Node& node = nodes_[n];
        context.CheckCancelled();
        if (node.op == Op::Number) {
            const std::string_view digits(text_.data() + node.begin, node.length);
            Integer value = engine::MakeInteger(false, engine::FromDecimal(digits, context));
            stack.push_back(std::move(value));
            if (n == last && frees) {
                std::vector<std::size_t> positions;
                for (std::size_t k = last + 1; k < nodes_.size(); ++k) positions.push_back(nodes_[k].begin);
                // Must come before the swap, as the places are worked out from the text. One call
                // scans it once for all the positions.
                placesAfter = Places(text_, positions);
                std::string().swap(text_);  // its memory goes back (`= {}` would keep it)
                textFreed_ = true;
            }
            continue;
        }
        const auto arity = static_cast<std::size_t>(Arity(node.op));
        std::vector<const Integer*> operands;
        // Pointers into the stack: nothing may be pushed or removed until the operation and its
        // check are done.
        for (std::size_t k = arity; k > 0; --k) operands.push_back(&stack[stack.size() - k]);
        Integer result;
        std::optional<Integer> companion;  // a quotient's remainder, or a remainder's quotient
        try {
            const bool division = node.op == Op::Divide || node.op == Op::Remainder;
            // With a check, one division yields both halves, the second handed over as companion.
            // A zero divisor goes to ApplyOperation instead, which throws the fault.
            if (division && check && !operands[1]->IsZero()) {
                engine::IntegerDivision qr = engine::DivideTruncating(*operands[0], *operands[1], context);
                const bool quotient = node.op == Op::Divide;
                result = std::move(quotient ? qr.quotient : qr.remainder);
                companion = std::move(quotient ? qr.remainder : qr.quotient);
            } else {
                result = ApplyOperation(node.op, operands, context);
            }
        } catch (const EMathError& e) {
            throw EMathError(std::string(e.what()) + " (at " + where(n) + ")");
        }
        // Called while the operands are still on the stack, and before the result is moved there.
        // Without a division the companion is null.
        if (check) check(node.op, operands, result, companion ? &*companion : nullptr, context);
        // Each operation's estimate counts its own arena, not one left by the operations before it.
        context.ReleaseArenas();
        // Drops the operands now, so their memory is not held through the next operation, as Size
        // assumes.
        stack.resize(stack.size() - arity);
        stack.push_back(std::move(result));
    }
    // A parsed expression leaves exactly one value here.
    return std::move(stack.back());
}
