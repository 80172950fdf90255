// The checks: the root line by one squaring, the factorial line modulo random 61-bit primes.
#include "Verify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ComputeContext.h"
#include "Convert.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "Division.h"
#include "Exception.h"
#include "Limbs.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "Powers.h"
#include "ResultLine.h"
#include "SquareRoot.h"
#include "WorkWeights.h"

namespace {

using namespace engine;

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, at least one, and no leading zero unless the number is 0.
bool IsNumeral(std::string_view text) {
    return !text.empty() && AllDigits(text) && (text[0] != '0' || text.size() == 1);
}

// The limbs of the number written by the digits of high followed by those of low.
Limbs ParseLimbs(std::string_view high, std::string_view low, const ComputeContext& context) {
    const std::size_t length = high.size() + low.size();
    const auto digit = [&](std::size_t i) {
        return static_cast<Limb>((i < high.size() ? high[i] : low[i - high.size()]) - '0');
    };
    Limbs limbs((length + kLimbDigits - 1) / kLimbDigits);
    for (std::size_t k = 0; k < limbs.size(); ++k) {
        const std::size_t end = length - k * kLimbDigits, begin = end >= kLimbDigits ? end - kLimbDigits : 0;
        if (end - begin == kLimbDigits && (end <= high.size() || begin >= high.size())) {
            const char* text = end <= high.size() ? high.data() + begin : low.data() + (begin - high.size());
            limbs[k] = NineDigits(text);
        } else {  // the top limb, or the one the point cuts
            for (std::size_t i = begin; i < end; ++i) limbs[k] = limbs[k] * 10 + digit(i);
        }
        if (k % kCancelCheckInterval == 0) context.CheckCancelled();
    }
    Trim(limbs);
    return limbs;
}

Verdict Fail(std::string report) { return {false, std::move(report)}; }

const std::string kR = "with r the line's digits without the point, ";

// Arithmetic modulo an odd p < 2^62 with Montgomery multiplication, R = 2^64.
class Montgomery {
public:
    explicit Montgomery(std::uint64_t p) : p_(p) {
        std::uint64_t inverse = p;  // Newton's iteration for p^-1 mod 2^64: each step doubles the good bits
        for (int i = 0; i < 6; ++i) inverse *= 2 - p * inverse;
        negInverse_ = 0 - inverse;
    }
    std::uint64_t Modulus() const { return p_; }
    // a·b·R^-1 mod p, in [0, p), for a·b < p·R.
    std::uint64_t Mul(std::uint64_t a, std::uint64_t b) const {
        const UInt128 t = static_cast<UInt128>(a) * b;
        const std::uint64_t m = static_cast<std::uint64_t>(t) * negInverse_;
        const auto r = static_cast<std::uint64_t>((t + static_cast<UInt128>(m) * p_) >> 64);
        return std::min(r, r - p_);  // r - p_ wraps above r where r < p_: no branch
    }
    // Plain a·b mod p and a^e mod p, for the few steps outside the loops.
    std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) const {
        return static_cast<std::uint64_t>(static_cast<UInt128>(a) * b % p_);
    }
    std::uint64_t Pow(std::uint64_t a, std::uint64_t e) const {
        std::uint64_t result = 1 % p_;
        for (a %= p_; e > 0; e >>= 1, a = MulMod(a, a))
            if (e & 1) result = MulMod(result, a);
        return result;
    }
    // R mod p: what turns a Montgomery product's R^-1 back.
    std::uint64_t R() const { return static_cast<std::uint64_t>((static_cast<UInt128>(1) << 64) % p_); }

private:
    std::uint64_t p_;
    std::uint64_t negInverse_ = 0;
};

// Miller–Rabin with the first twelve primes as bases: exact for every 64-bit n.
bool IsPrime(std::uint64_t n) {
    if (n < 2) return false;
    constexpr std::uint64_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    for (const std::uint64_t q : kBases)
        if (n % q == 0) return n == q;
    const Montgomery mod(n);
    std::uint64_t d = n - 1;
    int twos = 0;
    for (; d % 2 == 0; d /= 2) ++twos;
    for (const std::uint64_t base : kBases) {
        std::uint64_t x = mod.Pow(base, d);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int i = 1; i < twos && composite; ++i) {
            x = mod.MulMod(x, x);
            composite = x != n - 1;
        }
        if (composite) return false;
    }
    return true;
}

// kVerifyPrimes random primes in [2^60, 2^61), drawn after the line was made.
std::vector<Montgomery> RandomPrimes() {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    std::vector<Montgomery> primes;
    while (primes.size() < kVerifyPrimes) {
        const std::uint64_t candidate = (random() >> 4) | (std::uint64_t{1} << 60) | 1;
        if (IsPrime(candidate)) primes.emplace_back(candidate);
    }
    return primes;
}

constexpr std::size_t kChunkDigits = 18;  // 10^18 < 2^60 <= p: a chunk is already reduced

// A number modulo each of the check's primes by Horner's rule, a chunk at a time: r <- r·B + chunk for
// a fixed B, each chunk below 2^60 <= p (so already reduced). The residues live in a local object,
// so that their three chains of products run side by side in registers.
class Horner {
public:
    Horner(const std::vector<Montgomery>& primes, std::uint64_t base) {
        assert(primes.size() == kVerifyPrimes);
        for (std::size_t j = 0; j < kVerifyPrimes; ++j) {
            mod_[j] = primes[j];
            factor_[j] =
                primes[j].MulMod(base % primes[j].Modulus(), primes[j].R());  // B·R: Mul multiplies by B
        }
    }
    void Start(std::uint64_t chunk) { residues_.fill(chunk); }
    void Push(std::uint64_t chunk) {
        for (std::size_t j = 0; j < kVerifyPrimes; ++j) {
            const std::uint64_t sum = mod_[j].Mul(residues_[j], factor_[j]) + chunk;
            residues_[j] = std::min(sum, sum - mod_[j].Modulus());
        }
    }
    std::vector<std::uint64_t> Residues() const { return {residues_.begin(), residues_.end()}; }

private:
    std::array<Montgomery, kVerifyPrimes> mod_{Montgomery(3), Montgomery(3), Montgomery(3)};
    std::array<std::uint64_t, kVerifyPrimes> factor_{}, residues_{};
};

// The number the digits write, modulo each prime: 18 digits at a time.
std::vector<std::uint64_t> Residues(std::string_view digits, const std::vector<Montgomery>& primes,
                                    ComputeContext& context) {
    static_assert(kChunkDigits == 2 * kLimbDigits);
    Horner horner(primes, std::uint64_t{kBase} * kBase);
    std::size_t at = digits.size() % kChunkDigits;
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < at; ++i) first = first * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    horner.Start(first);
    std::size_t reported = at;  // digits whose work the progress has
    while (at < digits.size()) {
        const std::size_t stop = std::min(digits.size(), at + kCancelCheckInterval * kChunkDigits);
        for (; at < stop; at += kChunkDigits)
            horner.Push(std::uint64_t{NineDigits(digits.data() + at)} * kBase +
                        NineDigits(digits.data() + at + kLimbDigits));
        context.CheckCancelled();
        context.AddWork(Weights().textResidue / kLimbDigits * static_cast<double>(at - reported));
        reported = at;
    }
    return horner.Residues();
}

// n! modulo each prime (p > n), by a product over 1..n two factors at a time.
std::vector<std::uint64_t> FactorialResidues(std::uint32_t n, const std::vector<Montgomery>& primes,
                                             ComputeContext& context) {
    assert(primes.size() == kVerifyPrimes);
    // Each Mul leaves a factor R^-1, given back at the end; i·(i+1) < 2^62 keeps a·b < p·R.
    std::uint64_t a0 = 1, a1 = 1, a2 = 1;
    std::uint64_t steps = 0, reported = 0;  // pairs multiplied in, and those the progress has
    std::uint64_t i = 1;
    for (; i + 1 <= n; i += 2, ++steps) {
        const std::uint64_t pair = i * (i + 1);
        a0 = primes[0].Mul(a0, pair);
        a1 = primes[1].Mul(a1, pair);
        a2 = primes[2].Mul(a2, pair);
        if (steps % kCancelCheckInterval == 0) {
            context.CheckCancelled();
            context.AddWork(2 * Weights().factorialCheck * static_cast<double>(steps + 1 - reported));
            reported = steps + 1;
        }
    }
    if (i == n) {
        a0 = primes[0].Mul(a0, i), a1 = primes[1].Mul(a1, i), a2 = primes[2].Mul(a2, i);
        ++steps;
    }
    context.AddWork(2 * Weights().factorialCheck * static_cast<double>(steps - reported));
    std::vector<std::uint64_t> residues = {a0, a1, a2};
    for (std::size_t j = 0; j < primes.size(); ++j)
        residues[j] = primes[j].MulMod(residues[j], primes[j].Pow(primes[j].R(), steps));
    return residues;
}

// The value of the limbs modulo each prime, from the top limb down, two limbs a chunk.
std::vector<std::uint64_t> LimbResidues(const Limbs& x, const std::vector<Montgomery>& primes,
                                        ComputeContext& context) {
    Horner horner(primes, std::uint64_t{kBase} * kBase);
    std::size_t i = x.size();
    horner.Start(i % 2 == 1 ? x[--i] : 0);
    std::size_t reported = i;  // limbs below i whose work the progress has not
    while (i > 0) {
        const std::size_t stop = i - std::min(i, 2 * kCancelCheckInterval);
        for (; i > stop; i -= 2) horner.Push(std::uint64_t{x[i - 1]} * kBase + x[i - 2]);
        context.CheckCancelled();
        context.AddWork(Weights().residue * static_cast<double>(reported - i));
        reported = i;
    }
    return horner.Residues();
}

// x modulo kBase^n - 1, as n limbs below kBase^n - 1: as kBase^n ≡ 1, the limbs above n are added back in.
Limbs FoldModulo(Limbs x, std::size_t n) {
    while (x.size() > n) {
        Limbs low(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n)),
            high(x.begin() + static_cast<std::ptrdiff_t>(n), x.end());
        Trim(low);
        Trim(high);
        x = Add(low, high);
    }
    x.resize(n, 0);
    return x;
}

// The pieces of the lean check's low square: each of its products' transforms about a fifth of r's
// length, so that it holds less than the lean root's last product.
constexpr std::size_t kLowSquarePieces = 5;

// The check's modulus for a root of `limbs` limbs, above 2·(2r + 1): kBase^n - 1 (a wrapped square),
// or (kBase^n - 1)·kBase^low for the transform length n just below where that is less work
// (WrappedModulusFor); lean, kBase^n (a low square), low = 0. Past the transforms' longest length,
// kBase^n - 1 with n = limbs + 2.
WrappedModulus CheckModulus(std::size_t limbs, RootMemory memory) {
    const std::size_t atLeast = limbs + 2;
    if (memory != RootMemory::kFast || atLeast > kNttMaxLength) return {atLeast, 0};
    const WrappedModulus m = WrappedModulusFor(atLeast, true, TransformLoops::Here());
    return m.low != 0 ? m : WrappedModulus{std::max<std::size_t>(4, m.n), 0};
}

// The modulus as the check's failure names it: "10^90 - 1", "(10^90 - 1)·10^36" or, lean, "10^90".
std::string ModulusText(const WrappedModulus& m, RootMemory memory) {
    const std::string power = "10^" + std::to_string(kLimbDigits * m.n);
    if (memory != RootMemory::kFast) return power;
    if (m.low == 0) return power + " - 1";
    return "(" + power + " - 1)·10^" + std::to_string(kLimbDigits * m.low);
}

// D = value·10^exponent - r² modulo the check's modulus M (CheckModulus(|r|)), read as a number in
// (-M/2, M/2): the exact D whenever |D| < M/2. From one wrapped square of r (modulo kBase^n - 1, or
// (kBase^n - 1)·kBase^low beside a square of r's lowest limbs), or, lean, from r² modulo kBase^n by
// the pieces' products.
Signed Deficit(const Limbs& r, int value, std::size_t exponent, RootMemory memory, ComputeContext& context) {
    const WrappedModulus m = CheckModulus(r.size(), memory);
    const std::size_t n = m.n;
    const bool wrapped = memory == RootMemory::kFast;
    // value·10^exponent = w·kBase^q with w < kBase².
    std::uint64_t w = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < exponent % kLimbDigits; ++i) w *= 10;  // < 2^31·10^8 < kBase²
    const std::size_t q = exponent / kLimbDigits;
    const Limb target[2] = {static_cast<Limb>(w % kBase), static_cast<Limb>(w / kBase)};
    if (wrapped && !r.empty() && n <= kNttMaxLength)
        return WrappedModulusDifference(target, 2, q, r.data(), r.size(), nullptr, 0, m, context);
    Limbs square;
    if (r.empty()) {
        square.assign(n, 0);
    } else if (!wrapped) {
        square = LowSquare(r, n, kLowSquarePieces, context);
    } else {
        square = FoldModulo(Square(r, context), n);  // past the transforms' longest length: whole, folded
    }
    if (wrapped) return WrappedDifference(target, 2, q, std::move(square), context);
    // Lean, modulo kBase^n, in the square's memory: kBase^n - square, then w·kBase^q added below n.
    for (std::size_t at = 0; at < n; at += kCancelCheckInterval) {
        context.CheckCancelled();
        for (std::size_t i = at; i < std::min(n, at + kCancelCheckInterval); ++i) square[i] = kBase - 1 - square[i];
    }
    AddCarry(square.data(), n, 1);  // a carry out of the top is ≡ 0
    for (std::size_t at = q; at < std::min(n, q + 2); ++at) AddCarry(square.data() + at, n - at, target[at - q]);
    // From kBase^n/2 up it stands for D - kBase^n < 0.
    const bool negative = square.back() >= kBase / 2;
    if (negative) {
        for (Limb& limb : square) limb = kBase - 1 - limb;
        AddCarry(square.data(), n, 1);
    }
    Trim(square);
    return {negative, std::move(square)};
}

// Where the digits a line is read back as go, a limb at a time from the top: into limbs of their own, or,
// where the line is written from limbs, compared with those, so that the check holds no copy of them.
class ReadLimbs {
public:
    ReadLimbs(std::size_t count, const Limbs* written, ComputeContext& context) : written_(written) {
        if (written_ == nullptr) own_ = ZeroLimbs(count, context);
    }
    // Limb i is v, read whole.
    void Set(std::size_t i, Limb v) {
        Flush();
        Put(i, v);
    }
    // The next digit d of limb i, whose digits come one after another from its top.
    void Digit(std::size_t i, Limb d) {
        if (!pending_ || i != at_) {
            Flush();
            at_ = i;
            value_ = 0;
            pending_ = true;
        }
        value_ = value_ * 10 + d;
    }
    // Trimmed: the limbs read, or those written when every limb read matched them.
    const Limbs& Value() {
        Flush();
        if (written_ != nullptr) return *written_;
        Trim(own_);
        return own_;
    }
    // Whether a limb read differs from the limb written there.
    bool Differs() {
        Flush();
        return differs_;
    }

private:
    void Flush() {
        if (pending_) Put(at_, value_);
        pending_ = false;
    }
    void Put(std::size_t i, Limb v) {
        if (written_ == nullptr)
            own_[i] = v;
        else if (v != (i < written_->size() ? (*written_)[i] : 0))
            differs_ = true;
    }

    const Limbs* written_;
    Limbs own_;
    bool pending_ = false, differs_ = false;
    std::size_t at_ = 0;
    Limb value_ = 0;
};

// A line's digits, read as the line writes them, a piece at a time: the number they make with the
// point left out, where the point stands, and whether the text is digits with at most one point.
struct LineDigits {
    std::optional<ReadLimbs> limbs;
    std::size_t digits = 0;                 // before and after the point
    std::size_t point = std::string::npos;  // the digits before it
    bool wellFormed = true;
    char first = 0;      // the line's first character
    std::string quoted;  // the line as a message quotes it
};

// A limb of the line read back, its digits checked and compared, costs about two of the writer's
// (Weights().decimal): √2 to 10^8 and 3·10^8 places, the line written and read back at 12.8 ns a
// limb against the writer's 4.6 ns.
constexpr double kReadBackDecimals = 2;

LineDigits ReadLineDigits(const ResultLine& line, bool pointExpected, ComputeContext& context) {
    const std::size_t size = line.Size();
    std::size_t assumed = pointExpected && size > 0 ? size - 1 : size;
    for (;;) {
        LineDigits read;
        read.limbs.emplace((assumed + kLimbDigits - 1) / kLimbDigits, line.WrittenFrom(), context);
        ReadLimbs& limbs = *read.limbs;
        std::string head;
        line.Write(
            [&](std::string_view piece) {
                if (head.empty() && !piece.empty()) read.first = piece[0];
                if (head.size() < 4096) head.append(piece.substr(0, 4096 - head.size()));
                for (std::size_t i = 0; i < piece.size();) {
                    // Whole limbs at once, from the top digit of a limb on.
                    while (read.digits + kLimbDigits <= assumed &&
                           (assumed - read.digits) % kLimbDigits == 0 && i + kLimbDigits <= piece.size() &&
                           AllDigits(piece.substr(i, kLimbDigits))) {
                        limbs.Set((assumed - 1 - read.digits) / kLimbDigits, NineDigits(piece.data() + i));
                        read.digits += kLimbDigits;
                        i += kLimbDigits;
                    }
                    if (i == piece.size()) break;
                    const char c = piece[i++];
                    if (c == '.' && read.point == std::string::npos && read.digits > 0) {
                        read.point = read.digits;
                    } else if (c < '0' || c > '9') {
                        read.wellFormed = false;
                    } else {
                        if (read.digits < assumed)
                            limbs.Digit((assumed - 1 - read.digits) / kLimbDigits,
                                        static_cast<Limb>(c - '0'));
                        ++read.digits;
                    }
                }
                context.CheckCancelled();
                context.AddWork(kReadBackDecimals * Weights().decimal / kLimbDigits *
                                static_cast<double>(piece.size()));
                return true;
            },
            context);
        if (!read.wellFormed || read.digits == assumed) {
            read.quoted = QuoteForMessage(head);
            return read;
        }
        assumed = read.digits;  // the point was not where a root's line has it: read again
    }
}

}  // namespace

Verdict VerifySqrtLine(const ResultLine& line, std::int64_t places, int value, RootMemory memory,
                       ComputeContext& context) {
    assert(value >= 0);
    const std::size_t decimals = static_cast<std::size_t>(std::max<std::int64_t>(places, 0));
    LineDigits read = ReadLineDigits(line, decimals > 0, context);
    const bool point = read.point != std::string::npos;
    const std::size_t fraction = point ? read.digits - read.point : 0, whole = point ? read.point : read.digits;
    // The root's digits: at least one, and no leading zero unless it is 0.
    const bool leadingZero = whole > 1 && read.first == '0';
    if (!read.wellFormed || whole == 0 || leadingZero)
        return Fail("the line " + read.quoted + " is not a number");
    if (point && fraction != decimals)
        return Fail("the line has " + std::to_string(fraction) + " decimal places instead of " +
                    std::to_string(decimals));

    const std::string target =
        std::to_string(value) + (!point || decimals == 0 ? std::string() : "·10^" + std::to_string(2 * decimals));
    // r² = T - D with 0 < D <= 2r, T = value·10^(2P), is the line's claim (D = 0 without a point).
    // D comes from r² modulo a number M above 2·(2r + 1), which holds it whole; random primes then
    // confirm r² + D = T exactly, whatever the square's arithmetic did.
    if (read.limbs->Differs())
        return Fail("the line's digits are not those of the limbs it was written from");
    const Limbs& r = read.limbs->Value();
    const std::size_t exponent = point ? 2 * decimals : 0;
    Signed deficit = Deficit(r, value, exponent, memory, context);
    const std::vector<Montgomery> primes = RandomPrimes();
    const std::vector<std::uint64_t> rModP = LimbResidues(r, primes, context),
                                     dModP = LimbResidues(deficit.magnitude, primes, context);
    if (!point && !deficit.magnitude.empty())
        return Fail("the line squared is not " + target + ", yet the line has no point");
    if (point) {
        if (deficit.magnitude.empty())
            return Fail(std::to_string(value) + " is a perfect square, yet the line has a point");
        if (deficit.negative) return Fail(kR + "r² > " + target);
        // D <= 2r, as ⌈D/2⌉ <= r, in D's own memory (its residues are taken).
        Limbs& half = deficit.magnitude;
        half.push_back(AddCarry(half.data(), half.size(), 1));
        DivideByFactorOfBase<2>(half.data(), half.data(), half.size(), 0);
        Trim(half);
        if (Compare(half, r) > 0) return Fail(kR + "(r+1)² ≤ " + target);
    }
    for (std::size_t j = 0; j < primes.size(); ++j) {
        const Montgomery& mod = primes[j];
        const std::uint64_t t = mod.MulMod(static_cast<std::uint64_t>(value), mod.Pow(10, exponent));
        if ((mod.MulMod(rModP[j], rModP[j]) + dModP[j]) % mod.Modulus() != t)
            return Fail("the square of r modulo " + ModulusText(CheckModulus(r.size(), memory), memory) +
                        " and modulo the prime " + std::to_string(mod.Modulus()) +
                        " disagree: a fault in the arithmetic");
    }
    if (!point) return {true, "the line squared is " + target};
    return {true, kR + "r² < " + target + " < (r+1)²"};
}

double VerifySqrtPeakBytes(double length, RootMemory memory, bool textLine) {
    // r read back from a line held as text (a line written from limbs is compared with them instead),
    // then the square in n limbs that becomes D, and its products' arena: a wrapped square's (2n words,
    // 2 more wide), or the pieces' (one piece's product of 2s limbs and its arena).
    // Modulo (B^n - 1)·B^low: the square's n + low limbs beside r folded to n and the wrapped square's
    // arena, then beside the low square's product of 2·low limbs and its scratch (the arena kept).
    const double limbs = std::ceil(length / kLimbDigits);
    const auto whole = static_cast<std::size_t>(std::min(limbs, 1e15));
    const WrappedModulus m = CheckModulus(whole, memory);
    const auto n = static_cast<double>(m.n + m.low);
    double products;
    if (memory == RootMemory::kFast && m.low != 0) {
        const MultiplyBytes low = MultiplyScratch(m.low, m.low);
        const auto wrapped = static_cast<double>(WrappedScratchWords(m.n, true));
        products =
            std::max(wrapped, low.arena / sizeof(Limb)) +
            std::max(static_cast<double>(m.n), 2.0 * static_cast<double>(m.low) + low.rest / sizeof(Limb));
    } else if (memory == RootMemory::kFast) {
        products = n <= static_cast<double>(kNttMaxLength)
                       ? static_cast<double>(WrappedScratchWords(m.n, true))
                       : 6 * n;
    } else {
        const auto piece = static_cast<std::size_t>(std::ceil(n / kLowSquarePieces));
        const MultiplyBytes scratch = MultiplyScratch(piece, piece);
        products = 2.0 * static_cast<double>(piece) + (scratch.arena + scratch.rest) / sizeof(Limb);
    }
    return sizeof(Limb) * ((textLine ? limbs : 0) + n + 4 + products);
}

double VerifySqrtWork(double length, RootMemory memory) {
    const double limbs = std::ceil(length / kLimbDigits);
    const auto whole = static_cast<std::size_t>(std::min(limbs, 1e15));
    const WrappedModulus m = CheckModulus(whole, memory);
    const std::size_t n = m.n;
    // The line written and read back, then the square: a wrapped one, or the pieces' products (three
    // squares and six products for five pieces), then D's residues.
    double square = 0;
    if (memory == RootMemory::kFast) {
        square = n > kNttMaxLength ? TransformWork(2 * whole, true) : WrappedModulusWork(m, true);
    } else {
        const double piece = std::ceil(static_cast<double>(n) / kLowSquarePieces);
        for (std::size_t i = 0; i < kLowSquarePieces; ++i)
            for (std::size_t j = i; i + j < kLowSquarePieces; ++j) square += MultiplyWork(piece, piece);
    }
    // r's residues and D's (D <= 2r).
    return (1 + kReadBackDecimals) * Weights().decimal * limbs + square + Weights().residue * 2 * limbs;
}

Verdict VerifyFactorialLine(const std::string& line, int n, ComputeContext& context) {
    if (!IsNumeral(line)) return Fail("the line " + QuoteForMessage(line) + " is not a number");
    if (n < 1) return line == "1" ? Verdict{true, "the line is 1"} : Fail("the line is not 1");
    if (line == "0") return Fail("the line is 0");

    const std::vector<Montgomery> primes = RandomPrimes();
    const std::vector<std::uint64_t> expected =
        FactorialResidues(static_cast<std::uint32_t>(n), primes, context);
    const std::vector<std::uint64_t> found = Residues(line, primes, context);
    for (std::size_t j = 0; j < primes.size(); ++j)
        if (found[j] != expected[j])
            return Fail("the line is not " + std::to_string(n) + "! modulo the prime " +
                        std::to_string(primes[j].Modulus()));
    return {true, "the line equals " + std::to_string(n) + "! modulo " + std::to_string(kVerifyPrimes) +
                      " random 61-bit primes"};
}

namespace {

std::vector<std::uint64_t> SignedResidues(const engine::Integer& x, const std::vector<Montgomery>& primes,
                                          ComputeContext& context) {
    std::vector<std::uint64_t> residues = LimbResidues(x.magnitude, primes, context);
    for (std::size_t j = 0; j < primes.size(); ++j)
        if (x.negative && residues[j] != 0) residues[j] = primes[j].Modulus() - residues[j];
    return residues;
}

std::uint64_t AddMod(std::uint64_t a, std::uint64_t b, std::uint64_t p) {
    const std::uint64_t sum = a + b;  // both below 2^61
    return sum >= p ? sum - p : sum;
}
std::uint64_t SubMod(std::uint64_t a, std::uint64_t b, std::uint64_t p) { return a >= b ? a - b : a + p - b; }

[[noreturn]] void CheckFailed(const std::string& what) { throw EResultCheckFailed(what); }

// r^k <= x < (r+1)^k for natural numbers, by the two powers.
bool Brackets(const Limbs& r, std::uint64_t k, const Limbs& x, ComputeContext& context) {
    if (Compare(Power(r, k, context), x) > 0) return false;
    return Compare(Power(Add(r, Limbs{1}), k, context), x) > 0;
}

// One operation's result against its operands.
void CheckStep(const std::vector<Montgomery>& primes, Expression::Op op,
               const std::vector<const engine::Integer*>& in, const engine::Integer& result,
               const engine::Integer* companion, ComputeContext& context) {
    using Op = Expression::Op;
    const std::string name = std::string("the result of ") + Expression::Name(op);
    const auto residues = [&](const engine::Integer& x) { return SignedResidues(x, primes, context); };
    const auto modular = [&](const std::function<std::uint64_t(std::size_t j, const Montgomery&)>& expected) {
        const std::vector<std::uint64_t> found = residues(result);
        for (std::size_t j = 0; j < primes.size(); ++j)
            if (found[j] != expected(j, primes[j]))
                CheckFailed(name + " is wrong modulo the prime " + std::to_string(primes[j].Modulus()));
    };
    switch (op) {
        case Op::Number:
            return;
        case Op::Add:
        case Op::Subtract:
        case Op::Multiply: {
            const auto a = residues(*in[0]), b = residues(*in[1]);
            modular([&](std::size_t j, const Montgomery& m) {
                const std::uint64_t p = m.Modulus();
                return op == Op::Add ? AddMod(a[j], b[j], p) : op == Op::Subtract ? SubMod(a[j], b[j], p)
                                                                                  : m.MulMod(a[j], b[j]);
            });
            return;
        }
        case Op::Negate:
        case Op::Abs: {
            const auto a = residues(*in[0]);
            const bool negate = op == Op::Negate || in[0]->negative;
            if (op == Op::Abs && result.negative) CheckFailed(name + " is negative");
            modular([&](std::size_t j, const Montgomery& m) { return negate ? SubMod(0, a[j], m.Modulus()) : a[j]; });
            return;
        }
        case Op::Divide:
        case Op::Remainder: {
            if (companion == nullptr) CheckFailed(name + " came without its other part");
            const engine::Integer& q = op == Op::Divide ? result : *companion;
            const engine::Integer& r = op == Op::Divide ? *companion : result;
            if (Compare(r.magnitude, in[1]->magnitude) >= 0) CheckFailed("a remainder is not below the divisor");
            if (r.negative && !in[0]->negative) CheckFailed("a remainder has the wrong sign");
            if (!r.IsZero() && r.negative != in[0]->negative) CheckFailed("a remainder has the wrong sign");
            const auto a = residues(*in[0]), b = residues(*in[1]), qr = residues(q), rr = residues(r);
            for (std::size_t j = 0; j < primes.size(); ++j)
                if (AddMod(primes[j].MulMod(qr[j], b[j]), rr[j], primes[j].Modulus()) != a[j])
                    CheckFailed("q·b + r is not a modulo the prime " + std::to_string(primes[j].Modulus()));
            return;
        }
        case Op::Power: {
            const engine::Integer& e = *in[1];
            if (e.negative || e.magnitude.size() > 2) return;  // 0 or ±1, decided by the signs alone
            const std::uint64_t exponent = engine::ToWord(e);
            const auto a = residues(*in[0]);
            modular([&](std::size_t j, const Montgomery& m) { return m.Pow(a[j], exponent); });
            return;
        }
        case Op::Factorial: {
            const auto expected = FactorialResidues(static_cast<std::uint32_t>(engine::ToWord(*in[0])), primes, context);
            modular([&](std::size_t j, const Montgomery&) { return expected[j]; });
            return;
        }
        case Op::Binomial: {
            // C(n, k)·m! = n·(n-1)···(n-m+1) for m = min(k, n - k), both sides modulo p.
            if (result.IsZero()) return;
            const engine::Integer& n = *in[0];
            const engine::Integer& k = *in[1];
            const Limbs rest = Sub(n.magnitude, k.magnitude);
            const std::uint64_t m = engine::ToWord(Compare(rest, k.magnitude) < 0 ? engine::MakeInteger(false, rest) : k);
            const auto nr = residues(n), found = residues(result);
            for (std::size_t j = 0; j < primes.size(); ++j) {
                const Montgomery& mod = primes[j];
                const std::uint64_t p = mod.Modulus();
                std::uint64_t left = found[j], right = 1;
                for (std::uint64_t i = 0; i < m; ++i) {
                    if (i % kCancelCheckInterval == 0) context.CheckCancelled();
                    left = mod.MulMod(left, (i + 1) % p);
                    right = mod.MulMod(right, SubMod(nr[j], i % p, p));
                }
                if (left != right) CheckFailed(name + " is wrong modulo the prime " + std::to_string(p));
            }
            return;
        }
        case Op::Sqrt:
        case Op::Root: {
            const std::uint64_t k = op == Op::Sqrt ? 2 : in[1]->magnitude.size() > 2 ? UINT64_MAX : engine::ToWord(*in[1]);
            if (result.negative != in[0]->negative && !result.IsZero()) CheckFailed(name + " has the wrong sign");
            if (k >= 64 * in[0]->magnitude.size() + 64) {  // only 0 and 1 are left
                const bool ok = in[0]->IsZero() ? result.IsZero() : result.magnitude == Limbs{1};
                if (!ok) CheckFailed(name + " is wrong");
                return;
            }
            if (!Brackets(result.magnitude, k, in[0]->magnitude, context))
                CheckFailed(name + " is not bracketed by its powers");
            return;
        }
        case Op::Gcd: {
            if (result.negative) CheckFailed(name + " is negative");
            if (result.IsZero()) {
                if (!in[0]->IsZero() || !in[1]->IsZero()) CheckFailed(name + " is 0");
                return;
            }
            for (const engine::Integer* x : in)
                if (!DivMod(x->magnitude, result.magnitude, context).remainder.empty())
                    CheckFailed(name + " does not divide an operand");
            return;
        }
    }
}

}  // namespace

Expression::StepCheck MakeStepCheck() {
    auto primes = std::make_shared<const std::vector<Montgomery>>(RandomPrimes());
    return [primes](Expression::Op op, const std::vector<const engine::Integer*>& in, const engine::Integer& result,
                    const engine::Integer* companion, ComputeContext& context) {
        CheckStep(*primes, op, in, result, companion, context);
    };
}

IntegerFingerprint Fingerprint(const engine::Integer& value, ComputeContext& context) {
    const std::vector<Montgomery> primes = RandomPrimes();
    IntegerFingerprint fingerprint;
    for (const Montgomery& m : primes) fingerprint.primes.push_back(m.Modulus());
    fingerprint.residues = LimbResidues(value.magnitude, primes, context);
    fingerprint.negative = value.negative;
    return fingerprint;
}

Verdict VerifyIntegerLine(const std::string& line, const IntegerFingerprint& fingerprint, ComputeContext& context) {
    const bool negative = !line.empty() && line[0] == '-';
    const std::string_view digits = std::string_view(line).substr(negative ? 1 : 0);
    if (!IsNumeral(digits) || (negative && digits == "0"))
        return Fail("the line " + QuoteForMessage(line) + " is not an integer");
    if (negative != fingerprint.negative) return Fail("the line has the wrong sign");
    if (fingerprint.primes.empty()) return Fail("the value was not fingerprinted when it was made");
    std::vector<Montgomery> primes;
    for (const std::uint64_t p : fingerprint.primes) primes.emplace_back(p);
    const std::vector<std::uint64_t> found = Residues(digits, primes, context);
    for (std::size_t j = 0; j < primes.size(); ++j)
        if (found[j] != fingerprint.residues[j])
            return Fail("the line is not the value computed, modulo the prime " + std::to_string(primes[j].Modulus()));
    return {true, "every step, and the line, checked modulo " + std::to_string(kVerifyPrimes) +
                      " random 61-bit primes, roots by their powers and gcds by division"};
}

Verdict VerifyRootLine(const std::string& line, std::size_t places, std::uint64_t k, const engine::Integer& value,
                       ComputeContext& context) {
    const bool negative = !line.empty() && line[0] == '-';
    const std::string_view body = std::string_view(line).substr(negative ? 1 : 0);
    const std::size_t point = body.find('.');
    const std::string_view whole = body.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    if (!IsNumeral(whole) || !AllDigits(fraction)) return Fail("the line " + QuoteForMessage(line) + " is not a number");
    if (negative != value.negative) return Fail("the line has the wrong sign");
    if (point != std::string_view::npos && fraction.size() != places)
        return Fail("the line has " + std::to_string(fraction.size()) + " decimal places instead of " +
                    std::to_string(places));
    const Limbs r = ParseLimbs(whole, fraction, context);
    const Limbs exact = Power(r, k, context);
    if (point == std::string_view::npos) {
        if (Compare(exact, value.magnitude) != 0) return Fail("the line to the power " + std::to_string(k) + " is not the value");
        return {true, "the line to the power " + std::to_string(k) + " is the value"};
    }
    const std::uint64_t scale = k * places;
    const Limbs n = ShiftUpDigits(value.magnitude, scale, context);
    // Strictly below: a line with a point claims |value| is no perfect k-th power.
    if (Compare(exact, n) >= 0 || Compare(Power(Add(r, Limbs{1}), k, context), n) <= 0)
        return Fail(kR + "r^" + std::to_string(k) + " < |value|·10^" + std::to_string(scale) +
                    " < (r+1)^" + std::to_string(k) + " does not hold");
    return {true, kR + "r^" + std::to_string(k) + " < |value|·10^" + std::to_string(scale) + " < (r+1)^" +
                      std::to_string(k)};
}
