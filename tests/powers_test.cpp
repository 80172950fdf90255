// Powers, roots and binomials against plain methods and GMP; their progress, peak memory and cancel.
#include "Powers.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ComputeContext.h"
#include "DecimalText.h"
#include "Multiply.h"
#include "PrimeProduct.h"
#include "counted_heap.h"
#include "test_seed.h"

using namespace engine;

namespace {

// Cuts the text into groups of kLimbDigits digits from its right end, so the lowest limb comes
// first and only the top group may be short. With nine digits a limb, "12000000345" gives {345,
// 12}. Trim drops zero limbs at the top, so "0" becomes the empty vector that stands for zero in
// these tests, and the results compare equal with ==.
Limbs FromDecimal(const std::string& text) {
    Limbs a;
    for (std::size_t end = text.size(); end > 0;) {
        const std::size_t begin = end > kLimbDigits ? end - kLimbDigits : 0;
        a.push_back(static_cast<Limb>(std::stoul(text.substr(begin, end - begin))));
        end = begin;
    }
    Trim(a);
    return a;
}

// A number GMP holds, as limbs, and back.
class Mpz {
public:
    Mpz() { mpz_init(v_); }
    explicit Mpz(const Limbs& a, ComputeContext& context) {
        // The value crosses to GMP as decimal text, so nothing here depends on how GMP lays out
        // its own limbs.
        mpz_init_set_str(v_, ToDecimal(a, context).c_str(), 10);
    }
    ~Mpz() { mpz_clear(v_); }
    // An mpz_t owns heap memory that the destructor clears. A copy would share that memory and
    // clear it a second time.
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    mpz_t& get() { return v_; }
    Limbs ToLimbs() const {
        // mpz_sizeinbase can be one too high for base 10, and mpz_get_str wants two bytes more,
        // for a sign and the terminating zero. The buffer may therefore be longer than the digits,
        // which is why the text is cut at its first zero byte before it is parsed.
        std::string text(mpz_sizeinbase(v_, 10) + 2, '\0');
        mpz_get_str(text.data(), 10, v_);
        text.resize(text.find('\0'));
        return FromDecimal(text);
    }

private:
    mpz_t v_;
};

class PowersTest : public ::testing::Test {
protected:
    // Puts the seed in the test report, so that a failing run can be repeated with the same random
    // numbers.
    void SetUp() override { RecordProperty("seed", std::to_string(seed_)); }

    // A random number of n limbs, its top limb not zero.
    Limbs Random(std::size_t n) {
        Limbs a(n);
        for (Limb& limb : a) limb = static_cast<Limb>(rng_() % kBase);
        // The top limb is drawn from 1 to kBase − 1, which keeps the length at exactly n limbs.
        // For n = 0 the result is the empty vector, zero.
        if (n > 0) a.back() = 1 + static_cast<Limb>(rng_() % (kBase - 1));
        return a;
    }
    // A random number of `digits` decimal digits.
    Limbs RandomDigits(std::size_t digits) {
        // The first digit is 1 to 9, so the number has exactly the digits asked for and is never
        // zero. Even digits = 0 yields one digit.
        std::string text(1, static_cast<char>('1' + rng_() % 9));
        for (std::size_t i = 1; i < digits; ++i) text += static_cast<char>('0' + rng_() % 10);
        return FromDecimal(text);
    }
    // a^e by e − 1 products.
    Limbs RepeatedProduct(const Limbs& a, unsigned e) {
        // Starting from 1 makes a^0 equal to 1, for a = 0 too. The loop then multiplies e times,
        // the first time by that 1.
        Limbs r{1};
        for (unsigned i = 0; i < e; ++i) r = Multiply(r, a, context_);
        return r;
    }
    std::string Text(const Limbs& a) { return ToDecimal(a, context_); }

    ComputeContext context_;
    // Must stay above rng_: members are initialised in the order they are declared, and rng_ is
    // seeded from this one. GoogleTest builds a new fixture for each test, so no test inherits
    // another's generator or context.
    const unsigned seed_ = TestSeed();
    std::mt19937_64 rng_{seed_};
};

// ---- powers

TEST_F(PowersTest, PowerMatchesRepeatedMultiplication) {
    // The fixed bases take in zero, one, powers of ten, the largest single limb and numbers whose
    // low limbs are zero: {0, 1} is kBase itself and {0, 12'300} also ends in zeros inside its top
    // limb. With e from 0, the empty base also checks that 0^0 is 1.
    std::vector<Limbs> bases = {{},     {1},         {2},         {3},
                                {7},    {10},        {100},       {kBase - 1},
                                {0, 1}, {0, 0, 250}, {0, 12'300}, FromSmall(123'456'789'012'345'678)};
    for (const std::size_t n : {2u, 3u, 7u, 40u}) bases.push_back(Random(n));
    for (const Limbs& a : bases)
        for (unsigned e = 0; e <= 40; ++e)
            ASSERT_EQ(Power(a, e, context_), RepeatedProduct(a, e)) << Text(a) << "^" << e;
}

TEST_F(PowersTest, PowerMatchesGmp) {
    struct Case {
        Limbs base;
        unsigned long e;
    };
    // Long exponents on short bases stand beside short exponents on long ones, since the two
    // differ in how fast the operands grow: 3^2095903 starts from one limb, while the last base
    // has 10,000 limbs and is only cubed.
    const std::vector<Case> cases = {
        {{3}, 2'095'903},  // 10^6 digits by squarings and words
        {{2}, 332'193},     {{999'999'999}, 11'111}, {{7}, 100'000},
        {{1'200}, 30'007},  // 12^e, 60014 zeros
        {{0, 0, 3}, 7'777}, {Random(2), 12'346},     {Random(57), 409},
        {Random(3'000), 7}, {Random(10'000), 3},
    };
    for (const Case& c : cases) {
        Mpz base(c.base, context_), power;
        mpz_pow_ui(power.get(), base.get(), c.e);
        ASSERT_EQ(Power(c.base, c.e, context_), power.ToLimbs())
            << Text(c.base).substr(0, 20) << "^" << c.e << ", seed " << seed_;
    }
}

TEST_F(PowersTest, PowerOfTenIsOneAndZeros) {
    // The exponents 8, 9 and 10 lie around one limb of nine digits: 10^8 still fits in one, 10^9
    // is the first to need a second, and 10^10 leaves a 10 in it.
    for (const unsigned long e : {1ul, 8ul, 9ul, 10ul, 1'000'001ul})
        EXPECT_EQ(Text(Power({10}, e, context_)), "1" + std::string(e, '0')) << e;
    EXPECT_EQ(Text(Power({1'000}, 4, context_)), "1" + std::string(12, '0'));
}

// ---- roots

// ⌊x^(1/k)⌋ by bisection, each candidate's power by products, stopped once past x.
Limbs BisectedRoot(const Limbs& x, std::uint64_t k, ComputeContext& context) {
    // Tells whether r^k <= x. The search passes only r >= 1, whose partial products never shrink,
    // so the first one past x settles the answer, and p never grows much beyond x times r.
    auto atMost = [&](const Limbs& r) {
        Limbs p{1};
        for (std::uint64_t i = 0; i < k; ++i)
            if (Compare(p = Multiply(p, r, context), x) > 0) return false;
        return true;
    };
    // The upper end x + 1 is always too large for k >= 1, because (x + 1)^k >= x + 1 > x. This
    // also gives x = 0 a valid interval, from 0 to 1, and the loop is then skipped.
    Limbs low{}, high = Add(x, {1});  // low^k <= x < high^k
    // While the ends are at least two apart, mid lies strictly between them, so each pass shrinks
    // the interval. For x = 10 and k = 2 it goes from (0, 11) to (0, 5), (2, 5), (3, 5) and (3,
    // 4), and the root is 3.
    while (Compare(Add(low, {1}), high) < 0) {
        Limbs mid = Add(low, high);
        // Halves in place, with the same array as source and quotient. The top limb may become
        // zero, so Trim follows before mid is used as a number.
        DivSmall(mid.data(), mid.data(), mid.size(), 2);
        Trim(mid);
        (atMost(mid) ? low : high) = mid;
    }
    return low;
}

TEST_F(PowersTest, RootMatchesBisectionOnSmallSizes) {
    for (int i = 0; i < 400; ++i) {
        const Limbs x = RandomDigits(1 + rng_() % 60);
        // Odd rounds take k from 1 to 6, where roots can be long; even rounds go up to 210. A
        // number of 60 digits is below 2^200, so the largest k exceed its bit length and must give
        // 1.
        const std::uint64_t k = 1 + rng_() % (i % 2 ? 6 : 210);
        ASSERT_EQ(Root(x, k, context_), BisectedRoot(x, k, context_))
            << Text(x) << ", k " << k << ", seed " << seed_;
    }
}

TEST_F(PowersTest, RootEdgeCases) {
    struct Case {
        Limbs x;
        std::uint64_t k;
        Limbs root;
    };
    const Limbs twoTo64 = FromDecimal("18446744073709551616");
    const Limbs threeTo100 = FromDecimal("515377520732011331036461129765621272702107522001");
    const std::vector<Case> cases = {
        {{}, 1, {}},
        {{}, 5, {}},
        {{1}, 1, {1}},
        {{7}, 1, {7}},
        {{1}, 99, {1}},
        {twoTo64, 64, {2}},                 // x = 2^k
        {Sub(twoTo64, {1}), 64, {1}},       // just below
        {twoTo64, 65, {1}},                 // k above x's bit length
        {twoTo64, ~std::uint64_t{0}, {1}},  // the largest k
        {ShiftUp({1}, 40), 1'000, {2}},     // 10^360 < 3^1000
        {ShiftUp({1}, 40), 1'196, {1}},     // 10^360 < 2^1196: k above its bit length
        {threeTo100, 100, {3}},
        {Sub(threeTo100, {1}), 100, {2}},
        {Random(30), 1, {}},  // k = 1: x itself
    };
    for (const Case& c : cases) {
        // For k = 1 the expected root is x itself, so the random entry can leave its root field
        // empty.
        const Limbs expected = c.k == 1 ? c.x : c.root;
        EXPECT_EQ(Root(c.x, c.k, context_), expected) << Text(c.x).substr(0, 30) << ", k " << c.k;
    }
}

// y^k − 1, y^k and y^k + 1 have roots y − 1, y and y: the correction settles a root exactly on a power.
TEST_F(PowersTest, RootBracketsPerfectPowers) {
    std::vector<Limbs> ys = {{2}, {3}, {10}, {kBase - 1}, {0, 1}, ShiftUp({1}, 50), Random(1), Random(7)};
    for (const std::size_t n : {31u, 32u, 33u, 200u, 2'000u}) ys.push_back(Random(n));
    for (const Limbs& y : ys)
        for (const std::uint64_t k : {2u, 3u, 5u, 7u, 10u, 31u, 100u}) {
            // Keeps the powers to about 6,000 limbs. A base of 2,000 limbs is still tried with k =
            // 2 and 3, and one of 200 limbs with k up to 10.
            if (y.size() * k > 6'000) continue;
            const Limbs power = RepeatedProduct(y, static_cast<unsigned>(k));
            const std::string what =
                Text(y).substr(0, 20) + "^" + std::to_string(k) + ", seed " + std::to_string(seed_);
            // One below the power, the root must drop to y − 1, since y^k is now too large and (y
            // − 1)^k still fits. A root that was rounded instead of cut down would give y here.
            ASSERT_EQ(Root(Sub(power, {1}), k, context_), Sub(y, {1})) << what << " − 1";
            ASSERT_EQ(Root(power, k, context_), y) << what;
            // The root stays y because (y + 1)^k exceeds y^k + 1 for y >= 1 and k >= 2. That would
            // fail for k = 1, which is why the exponents start at 2.
            ASSERT_EQ(Root(Add(power, {1}), k, context_), y) << what << " + 1";
        }
}

// Square roots go without division from kDivisionFreeLimbs (32) limbs up: every length near it. Next to
// a square, the root's guard limb is near a multiple of B and a squaring settles it; r² + r/1000 puts
// the guard in the middle of that band.
TEST_F(PowersTest, SquareRootMatchesGmpOnEveryLengthNearTheDivisionFreeRoute) {
    Mpz gx, groot;
    for (std::size_t n = 1; n <= 90; ++n) {
        // Half of n, rounded up, so the square has n or n + 1 limbs when n is odd, and n − 1 or n
        // when it is even.
        const Limbs root = Random((n + 1) / 2);
        const Limbs square = Multiply(root, root, context_);
        Limbs thousandth = root;
        DivSmall(thousandth.data(), thousandth.data(), thousandth.size(), 1'000);
        Trim(thousandth);
        // Limbs(n, kBase - 1) is B^n − 1, which for even n is one below the square of B^(n/2). The
        // last three values surround the square of a known root: one below it gives root − 1,
        // while the two above it stay under (root + 1)² and give root.
        for (const Limbs& x : {Random(n), Limbs(n, kBase - 1), square, Sub(square, {1}), Add(square, {1}),
                               Add(square, thousandth)}) {
            mpz_set_str(gx.get(), Text(x).c_str(), 10);
            mpz_sqrt(groot.get(), gx.get());
            ASSERT_EQ(Root(x, 2, context_), groot.ToLimbs()) << x.size() << " limbs, seed " << seed_;
        }
    }
}

TEST_F(PowersTest, RootMatchesGmp) {
    struct Case {
        std::size_t digits;
        std::uint64_t k;
    };
    // The cases run from roots half as long as x down to very short ones: a million digits with k
    // = 300,001 leave a root of four digits, with k = 12,345 one of 82.
    for (const Case& c : std::vector<Case>{{1'000, 2},
                                           {10'000, 2},
                                           {100'000, 2},
                                           {1'000'000, 2},
                                           {1'000, 3},
                                           {100'000, 3},
                                           {100'000, 5},
                                           {100'000, 7},
                                           {100'000, 13},
                                           {200'000, 50},
                                           {1'000'000, 1'000},
                                           {1'000'000, 12'345},
                                           {1'000'000, 300'001}}) {
        const Limbs x = RandomDigits(c.digits);
        Mpz gx(x, context_), groot;
        mpz_root(groot.get(), gx.get(), c.k);
        ASSERT_EQ(Root(x, c.k, context_), groot.ToLimbs())
            << c.digits << " digits, k " << c.k << ", seed " << seed_;
    }
}

// ---- binomials

TEST_F(PowersTest, BinomialMatchesPascalsTriangle) {
    std::vector<Limbs> row = {{1}};  // row n of the triangle
    for (std::uint64_t n = 0; n <= 100; ++n) {
        // Checks row n, which has n + 1 entries, before the next row is built from it.
        for (std::uint64_t k = 0; k <= n; ++k)
            ASSERT_EQ(Binomial(FromSmall(n), FromSmall(k), context_), row[k]) << n << " choose " << k;
        // Row n + 1 has n + 2 entries: a 1 at each end, and between them the sums of neighbours in
        // the row above. {1, 2, 1} becomes {1, 3, 3, 1}.
        std::vector<Limbs> next(n + 2);
        next[0] = next[n + 1] = {1};
        for (std::size_t k = 1; k <= n; ++k) next[k] = Add(row[k - 1], row[k]);
        row = std::move(next);
    }
}

TEST_F(PowersTest, BinomialMatchesGmp) {
    struct Case {
        std::string n, k;
    };
    const std::vector<Case> cases = {
        {"1000", "0"},
        {"1000", "1000"},
        {"1000", "1"},
        {"1000", "999"},
        {"100000", "50000"},  // by primes
        {"1000000", "3"},     // by the factors, the primes of 3! divided out
        {"1000000", "200000"},
        {"20000000", "10"},
        {"4294967295", "4"},  // 2^32 − 1
        {"4294967301", "0"},  // 2^32 + 5
        {"4294967301", "1"},
        {"4294967301", "2"},
        {"4294967301", "7"},
        {"4294967301", "1000"},
        {"4294967301", "4294967296"},
        {"9223372036854788153", "200"},  // 2^63 + 12345
        {"18446744073709551615", "50"},  // 2^64 − 1
        {"18446744073709551616", "5"},   // 2^64: a product divided by 5!
        {"18446744073709551617", "18446744073709551577"},
        {"1000000000000000000000000000007", "40"},
        {"1000000000000000000000000000007", "1"},
        {"1000000000000000000000000000007", "1000000000000000000000000000007"},
    };
    for (const Case& c : cases) {
        Mpz n, k, rest, r;
        mpz_set_str(n.get(), c.n.c_str(), 10);
        mpz_set_str(k.get(), c.k.c_str(), 10);
        mpz_sub(rest.get(), n.get(), k.get());
        // mpz_bin_ui takes k as an unsigned long, so GMP is given the smaller of k and n − k,
        // which leaves the binomial unchanged. For n = 2^64 + 1 and k = 18446744073709551577 that
        // is 40. Binomial below still receives k as written, so it has to cope with the large one.
        mpz_bin_ui(r.get(), n.get(), mpz_get_ui(mpz_cmp(k.get(), rest.get()) < 0 ? k.get() : rest.get()));
        ASSERT_EQ(Binomial(FromDecimal(c.n), FromDecimal(c.k), context_), r.ToLimbs())
            << c.n << " choose " << c.k;
    }
}

// For one n, k from 1 to n/2: the prime factorisation takes the central ones, the factors the outer ones.
TEST_F(PowersTest, BinomialMatchesGmpAcrossBothRoutes) {
    Mpz r;
    for (const unsigned long n : {3'000ul, 300'000ul})
        for (unsigned long k = 1; k <= n / 2; k = k * 3 + rng_() % 3) {
            mpz_bin_uiui(r.get(), n, k);
            ASSERT_EQ(Binomial(FromSmall(n), FromSmall(k), context_), r.ToLimbs()) << n << " choose " << k;
        }
    for (int i = 0; i < 40; ++i) {
        const std::uint64_t n =
            i % 2 ? rng_() % 5'000'000 : (std::uint64_t{1} << 32) + rng_() % (std::uint64_t{1} << 40);
        // k <= n: a short n (one in 2,500 of them) takes its k below it too.
        const std::uint64_t near = std::min<std::uint64_t>(n + 1, 2'000);
        // Half the draws put k near 0 and half near n. Since near is at most n + 1, the subtracted
        // amount is at most n and k cannot wrap below zero; for n = 0 near is 1, which also avoids
        // a remainder by zero.
        const std::uint64_t k = rng_() % 2 ? rng_() % near : n - rng_() % near;
        mpz_bin_uiui(r.get(), n, k);
        ASSERT_EQ(Binomial(FromSmall(n), FromSmall(k), context_), r.ToLimbs())
            << n << " choose " << k << ", seed " << seed_;
    }
}

// The sieve against a plain one, where its two ranges meet (each a whole number of segments of 2^16 odd
// numbers below the split) and at the ends, on one thread and two; the exponents of n! against
// Legendre's sum in 64 bits, up to n near 2^32.
TEST(PrimeProduct, SieveAndExponentsMatchPlainOnes) {
    // Four spans of 131,072 numbers, each holding 2^16 odd ones, and a little more, so the largest
    // n ends just inside a fifth span.
    constexpr std::uint32_t kMost = 4 * 131'072 + 9;
    std::vector<bool> composite(kMost + 1);
    std::vector<std::uint32_t> plain;
    for (std::uint32_t i = 2; i <= kMost; ++i) {
        if (composite[i]) continue;
        plain.push_back(i);
        // Starts at i², as smaller multiples of i have a smaller prime factor and are already
        // marked. The 64 bits matter: i² passes 2^32 once i reaches 65,536, and here i goes beyond
        // 500,000.
        for (std::uint64_t j = std::uint64_t{i} * i; j <= kMost; j += i) composite[j] = true;
    }
    for (const int threads : {1, 2}) {
        ComputeContext context({.threads = threads});
        for (const std::uint32_t n : {0u, 1u, 2u, 3u, 100u, 262'146u, 262'147u, 262'148u, 393'219u, kMost}) {
            // upper_bound makes the limit inclusive: a prime n is itself in the expected list, and
            // for n of 0 or 1 the list is empty.
            const auto end = std::upper_bound(plain.begin(), plain.end(), n);
            ASSERT_EQ(PrimesUpTo(n, context), std::vector<std::uint32_t>(plain.begin(), end))
                << n << ", " << threads << " threads";
        }
        const std::vector<std::uint32_t> primes = PrimesUpTo(1000, context);
        // The exponents come back in the order of the primes, so entry i is compared with a direct
        // call for primes[i].
        const std::vector<std::uint32_t> exponents =
            ExponentsOf(primes, [](std::uint32_t p) { return FactorialExponent(1000, p); }, context);
        for (std::size_t i = 0; i < primes.size(); ++i)
            ASSERT_EQ(exponents[i], FactorialExponent(1000, primes[i])) << primes[i];
    }
    for (const std::uint32_t n : {1000u, 0xFFFF'FFFFu, 0xFFFF'FFFEu})
        for (const std::uint32_t p : {2u, 3u, 5u, 65'521u, 65'537u, 4'294'967'291u}) {
            std::uint64_t legendre = 0;
            // Adds n/p + n/p² + … while the power is at most n. For n = 1000 and p = 5 that is 200
            // + 40 + 8 + 1 = 249, and for p above n it is 0. q and p are both below 2^32 when
            // multiplied, so their product fits in 64 bits.
            for (std::uint64_t q = p; q <= n; q *= p) legendre += n / q;
            EXPECT_EQ(FactorialExponent(n, p), legendre) << n << ", " << p;
        }
}

// ---- progress, memory and cancel

using Computation = std::function<Limbs(ComputeContext&)>;

// One computation with the estimates made for it beforehand: workAhead is held against the
// context's WorkDone, and peakBytes against the measured heap peak. Clearing workFromTheResult
// leaves out only the comparison of the work, as for x^31 and x^2, whose bases are many limbs
// long.
struct Named {
    std::string name;
    Computation compute;
    double workAhead, peakBytes;
    bool workFromTheResult = true;  // PowerWork takes a base of one limb
};

// The limbs of binomial(n, m) for m much below n: n^m / m!, within a limb or two.
std::size_t FewFactorsLimbs(double n, double m) {
    // Counts the decimal digits as m·log10(n) − log10(m!), with lgamma(m + 1) as the natural
    // logarithm of m!, and divides by nine digits a limb. For n = 1e25 and m = 10,000 that is
    // 250,000 − 35,659, or about 214,341 digits, hence 23,815 + 2 = 23,817 limbs.
    return static_cast<std::size_t>((m * std::log10(n) - std::lgamma(m + 1) / std::log(10.0)) / 9) + 2;
}

// The x passed in needs at least 1,800 limbs, as the x^31 entry takes its first 1,800. The lambdas
// capture their operands by value, so the list stays usable after these locals are gone.
std::vector<Named> LargeComputations(const Limbs& x) {
    const Limbs n{2'000'000}, half{1'000'000};
    // Both lengths are the digits of the result over nine, plus two limbs for the rounding down
    // and a little room. 3^1047951 has about 500,000 digits, and the central binomial about
    // 602,056.
    const std::size_t powerLimbs = 500'000 / 9 + 2, binomialLimbs = 602'056 / 9 + 2;
    // By the factors n·(n − 1)···, n below 2^64; and by their product divided by m!.
    const Limbs wordsN = FromDecimal("1000000000000"), bigN = FromDecimal("10000000000000000000000000");
    const std::size_t wordsLimbs = FewFactorsLimbs(1e12, 30'000), bigLimbs = FewFactorsLimbs(1e25, 10'000);
    return {
        {"3^1047951", [](ComputeContext& c) { return Power({3}, 1'047'951, c); }, PowerWork(powerLimbs),
         PowerPeakBytes(powerLimbs, 1)},
        {"x^31", [x](ComputeContext& c) { return Power(Limbs(x.begin(), x.begin() + 1'800), 31, c); },
         PowerWork(1'800 * 31), PowerPeakBytes(1'800 * 31, 1'800), false},
        {"x^2", [x](ComputeContext& c) { return Power(x, 2, c); }, PowerWork(2 * x.size()),
         PowerPeakBytes(2 * x.size(), x.size()), false},
        {"sqrt x", [x](ComputeContext& c) { return Root(x, 2, c); }, RootWork(x.size(), 2),
         RootPeakBytes(x.size(), 2)},
        {"x^(1/1000)", [x](ComputeContext& c) { return Root(x, 1'000, c); }, RootWork(x.size(), 1'000),
         RootPeakBytes(x.size(), 1'000)},
        {"binomial(2e6, 1e6)", [n, half](ComputeContext& c) { return Binomial(n, half, c); },
         BinomialWork(binomialLimbs), BinomialPeakBytes(binomialLimbs)},
        // Each route's own estimates, from n and m.
        {"binomial(2e6, 1e6) by the primes", [n, half](ComputeContext& c) { return Binomial(n, half, c); },
         BinomialWork(binomialLimbs, 2e6, 1e6), BinomialPeakBytes(binomialLimbs, 2e6, 1e6)},
        {"binomial(1e12, 30000) by its factors",
         [wordsN](ComputeContext& c) { return Binomial(wordsN, {30'000}, c); },
         BinomialWork(wordsLimbs, 1e12, 30'000), BinomialPeakBytes(wordsLimbs, 1e12, 30'000)},
        {"binomial(1e25, 10000) by their product",
         [bigN](ComputeContext& c) { return Binomial(bigN, {10'000}, c); },
         BinomialWork(bigLimbs, 1e25, 10'000), BinomialPeakBytes(bigLimbs, 1e25, 10'000)},
    };
}

TEST_F(PowersTest, PeakMemoryStaysWithinTheModel) {
    const Limbs x = Random(110'000);
    for (const Named& computation : LargeComputations(x)) {
        // Created ahead of the context, so the context's own allocations fall within the
        // measurement, and anew for each computation, so that one peak does not carry over to the
        // next.
        const HeapPeak held;
        {
            ComputeContext context;
            const Limbs result = computation.compute(context);
            const double peak = held.Bytes();
            EXPECT_LE(peak, computation.peakBytes) << computation.name;
            // A bound, not a multiple of the peak: within three times it and the transforms' tables.
            EXPECT_LT(computation.peakBytes, 3 * peak + 8e6) << computation.name;
        }
    }
}

TEST_F(PowersTest, ProgressRisesTowardsOneAndStopsShortOfIt) {
    const Limbs x = Random(110'000);
    for (const Named& computation : LargeComputations(x)) {
        ComputeContext context;
        // Written only by the watcher thread and read only after its join, so it needs no lock.
        // The done flag is shared while both threads run and has to be atomic.
        std::vector<double> seen;
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done) {
                seen.push_back(context.Fraction());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        computation.compute(context);
        done = true;
        watcher.join();
        // Equal neighbours count as sorted, so samples taken while no work was recorded are
        // allowed; only a fraction that falls back fails.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << computation.name;
        // Read after the computation has returned: even then the fraction must lie above one half
        // and below one.
        EXPECT_GT(context.Fraction(), 0.5) << computation.name;
        EXPECT_LT(context.Fraction(), 1.0) << computation.name;
        // The estimate ahead, from the sizes alone, is within a factor of two of the work done.
        if (!computation.workFromTheResult) continue;
        EXPECT_GT(computation.workAhead, context.WorkDone() / 2) << computation.name;
        EXPECT_LT(computation.workAhead, context.WorkDone() * 2) << computation.name;
    }
}

// Cancelled at random points, each computation stops or finishes whole, and the context's next result is
// right.
TEST_F(PowersTest, CancellingAtRandomPointsNeverCorruptsALaterResult) {
    const Limbs x = Random(40'000);
    ComputeContext context;
    struct Job {
        Computation compute;
        Limbs expected;
    };
    std::vector<Job> jobs;
    // The expected results come from undisturbed runs on the same context that the cancelled runs
    // use later.
    for (const Computation& compute : std::vector<Computation>{
             [](ComputeContext& c) { return Power({7}, 250'000, c); },
             [x](ComputeContext& c) { return Root(x, 2, c); },
             [x](ComputeContext& c) { return Root(Limbs(x.begin(), x.begin() + 2'000), 3, c); },
             [](ComputeContext& c) { return Binomial({1'000'000}, {400'000}, c); },
             [](ComputeContext& c) { return Binomial(FromSmall(std::uint64_t{1} << 40), {10'000}, c); }})
        jobs.push_back({compute, compute(context)});
    for (int i = 0; i < 6; ++i) {
        // From 0 to just under 15 ms, shared by the jobs of one round. The cancel may thus arrive
        // before a job has got going, in its middle or after its end.
        const std::chrono::microseconds delay(rng_() % 15'000);
        for (const Job& job : jobs) {
            Limbs result;
            bool cancelled = false;
            std::thread worker([&] {
                try {
                    result = job.compute(context);
                } catch (const Cancelled&) {
                    cancelled = true;
                }
            });
            std::this_thread::sleep_for(delay);
            context.Cancel();
            // The join has to come before Restart, or the worker could miss a request that was
            // already withdrawn. It also makes result and cancelled, which are plain variables
            // written by the worker, fit to read here.
            worker.join();
            context.Restart();
            // Both endings are accepted, since the delay decides which one occurs, but a run that
            // returns without throwing must have the complete result.
            EXPECT_TRUE(cancelled || result == job.expected) << "seed " << seed_;
            // Runs the same job again on the restarted context, so anything a broken-off run left
            // behind in it would show as a wrong result.
            ASSERT_EQ(job.compute(context), job.expected) << "seed " << seed_;
        }
    }
}

}  // namespace
