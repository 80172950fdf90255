// The gcd against plain Euclid around every threshold, on random and structured operands, and against GMP.
#include "Gcd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ComputeContext.h"
#include "DecimalText.h"
#include "LongInt.h"
#include "Multiply.h"
#include "Thresholds.h"
#include "counted_heap.h"
#include "gmp_oracle.h"
#include "test_seed.h"

using namespace engine;

namespace {

// The leading three limbs of x in long double, and the position of the lowest of them.
std::pair<long double, std::size_t> Leading(const Limbs& x) {
    const std::size_t k = x.size() >= 3 ? x.size() - 3 : 0;
    long double value = 0;
    for (std::size_t i = x.size(); i-- > k;) value = value * kBase + x[i];
    return {value, k};
}

// a mod b for b > 0, by long division: each time q·b·kBase^shift off a, for the leading limbs of a
// at least b (one limb more than b where b's leading limbs are the larger) and q < kBase estimated
// from the leading limbs, lowered while q·b is larger than they are.
Limbs Mod(Limbs a, const Limbs& b) {
    while (Compare(a, b) >= 0) {
        std::size_t shift = a.size() - b.size();
        if (CompareN(a.data() + shift, b.data(), b.size()) < 0) --shift;
        const auto [x, i] = Leading(a);
        const auto [y, j] = Leading(b);
        const auto e = static_cast<long>(i) - static_cast<long>(j) - static_cast<long>(shift);
        const long double scale = std::pow(static_cast<long double>(kBase), static_cast<long double>(e));
        auto q = static_cast<Limb>(std::clamp(x / y * scale, 1.0L, static_cast<long double>(kBase - 1)));
        Limbs product = MulSmall(b, q);
        const auto above = [&] {  // product > the leading limbs of a, from shift up
            const std::size_t n = a.size() - shift;
            return product.size() != n ? product.size() > n
                                       : CompareN(product.data(), a.data() + shift, n) > 0;
        };
        for (; above(); --q) product = Sub(product, b);
        const Limb borrow = SubN(a.data() + shift, a.data() + shift, product.data(), product.size());
        SubBorrow(a.data() + shift + product.size(), a.size() - shift - product.size(), borrow);
        Trim(a);
    }
    return a;
}

// Plain Euclid on limbs.
Limbs EuclidGcd(Limbs a, Limbs b) {
    while (!b.empty()) {
        a = Mod(a, b);
        std::swap(a, b);
    }
    return a;
}

Limbs FromDecimal(const std::string& text) {
    Limbs x = ToLimbs(LongInt(text));
    Trim(x);
    return x;
}

// 2^e or 5^e.
Limbs Power(Limb base, std::size_t exponent) {
    const std::size_t step = base == 2 ? 29 : 12;  // 2^29 and 5^12 are below kBase
    Limb factor = 1;
    for (std::size_t i = 0; i < step; ++i) factor *= base;
    Limbs x{1};
    for (; exponent >= step; exponent -= step) x = MulSmall(x, factor);
    for (; exponent > 0; --exponent) x = MulSmall(x, base);
    return x;
}

// Two operands of about na and nb limbs, and their gcd where it is known (empty otherwise).
struct Case {
    const char* kind;
    Limbs a, b, gcd;
};

class GcdTest : public ::testing::Test {
protected:
    void SetUp() override { RecordProperty("seed", std::to_string(seed_)); }

    Limbs Random(std::size_t n) {
        Limbs a(n);
        for (Limb& limb : a) limb = static_cast<Limb>(rng_() % kBase);
        if (n > 0) a.back() = static_cast<Limb>(1 + rng_() % (kBase - 1));
        return a;
    }

    // Consecutive Fibonacci numbers F(k + 1) and F(k), F(k) the first of n limbs: every quotient is
    // 1. Walked on from the last ones asked for, the lengths coming in increasing order.
    const std::pair<Limbs, Limbs>& Fibonacci(std::size_t n) {
        if (n < fibonacci_.second.size()) fibonacci_ = {{1}, {1}};
        while (fibonacci_.second.size() < n) {
            Limbs next = Add(fibonacci_.first, fibonacci_.second);
            fibonacci_.second = std::move(fibonacci_.first);
            fibonacci_.first = std::move(next);
        }
        return fibonacci_;
    }

    // The cases for lengths na and nb (both at least 2); with `all` false, only the first two.
    std::vector<Case> Cases(std::size_t na, std::size_t nb, bool all) {
        std::vector<Case> cases;
        cases.push_back({"random", Random(na), Random(nb), {}});
        // g·x and g·y with x and y coprime (y = x·q + 1): the gcd is g.
        const std::size_t gn = std::min(na, nb) / 2 + 1;
        const Limbs g = Random(gn), x = Random(na - gn + 1);
        const Limbs y = Add(Multiply(x, Random(nb > na ? nb - na + 1 : 1), context_), {1});
        cases.push_back({"common factor", Multiply(g, x, context_), Multiply(g, y, context_), g});
        if (!all) return cases;
        const auto [f1, f0] = Fibonacci(na);
        cases.push_back({"Fibonacci", f1, f0, {1}});
        cases.push_back(
            {"common factor of Fibonacci", Multiply(g, f1, context_), Multiply(g, f0, context_), g});
        const Limbs a = Random(na);
        cases.push_back({"equal", a, a, a});
        cases.push_back({"one", a, {1}, {1}});
        cases.push_back({"zero", a, {}, a});
        // 2^i·5^j and 2^k·5^l of about na and nb limbs: trailing zero limbs.
        const auto exponents = [&](std::size_t limbs) {
            const double digits = static_cast<double>(limbs * kLimbDigits - 5);
            const auto two = static_cast<std::size_t>(digits / 0.30103 * (rng_() % 1000) / 1000.0);
            return std::pair{
                two, static_cast<std::size_t>((digits - 0.30103 * static_cast<double>(two)) / 0.69897)};
        };
        const auto [i, j] = exponents(na);
        const auto [k, l] = exponents(nb);
        cases.push_back({"powers of 2 and 5", Multiply(Power(2, i), Power(5, j), context_),
                         Multiply(Power(2, k), Power(5, l), context_),
                         Multiply(Power(2, std::min(i, k)), Power(5, std::min(j, l)), context_)});
        return cases;
    }

    void ExpectEuclid(const Case& c) {
        const Limbs expected = c.gcd.empty() ? EuclidGcd(c.a, c.b) : c.gcd;
        if (!c.gcd.empty() && c.a.size() < 40) {
            ASSERT_EQ(EuclidGcd(c.a, c.b), c.gcd) << "the reference, " << c.kind;
        }
        ASSERT_EQ(Gcd(c.a, c.b, context_), expected)
            << c.kind << ", " << c.a.size() << " and " << c.b.size() << " limbs, seed " << seed_;
        ASSERT_EQ(Gcd(c.b, c.a, context_), expected)
            << c.kind << ", " << c.b.size() << " and " << c.a.size() << " limbs, seed " << seed_;
    }

    ComputeContext context_;
    const unsigned seed_ = TestSeed();
    std::mt19937 rng_{seed_};
    std::pair<Limbs, Limbs> fibonacci_{{1}, {1}};
};

TEST_F(GcdTest, SmallValues) {
    const Limbs nines(4, kBase - 1);
    const std::vector<Case> cases = {
        {"both zero", {}, {}, {}},
        {"zero", {}, {12}, {12}},
        {"one", {1}, {kBase - 1, 7}, {1}},
        {"equal", nines, nines, nines},
        {"one limb", {12}, {18}, {6}},
        {"two limbs", {0, 6}, {0, 4}, {0, 2}},
        {"nines", nines, {kBase - 1, kBase - 1}, {kBase - 1, kBase - 1}},
        {"a power of the base", {0, 0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Gcd(c.a, c.b, context_), c.gcd) << c.kind;
        EXPECT_EQ(Gcd(c.b, c.a, context_), c.gcd) << c.kind;
    }
}

// Every length pair from 2 to 12 limbs (the leading limbs' window and its edges) and around each
// threshold: where the gcd takes the half-gcd of the leading third, and where that third is long
// enough for the half-gcd's recursion. Plain Euclid checks the random pairs of short lengths and
// of each threshold's own length (a second for a pair of 2400 limbs); the other cases have a known
// gcd.
TEST_F(GcdTest, MatchesEuclidForEveryLengthPairNearEachThreshold) {
    const std::vector<std::size_t> thresholds = {kGcdHalfGcdThreshold, 3 * kHalfGcdThreshold};
    std::vector<std::size_t> lengths;
    for (std::size_t n = 2; n <= 12; ++n) lengths.push_back(n);
    for (const std::size_t threshold : thresholds)
        for (std::size_t n = threshold - 1; n <= threshold + 1; ++n) lengths.push_back(n);
    const auto euclid = [&](std::size_t na, std::size_t nb) {
        return na <= 12 || (na == nb && std::count(thresholds.begin(), thresholds.end(), na) > 0);
    };
    for (const std::size_t na : lengths)
        for (const std::size_t nb : lengths)
            for (const Case& c : Cases(na, nb, (na <= 12) == (nb <= 12)))
                if (!c.gcd.empty() || euclid(na, nb)) ExpectEuclid(c);
}

// Random lengths up to 700 limbs, with and without a large common factor.
TEST_F(GcdTest, MatchesEuclidOnRandomLengths) {
    for (int i = 0; i < 20; ++i) {
        const std::size_t na = 1 + rng_() % 700, nb = 1 + rng_() % 700;
        const Limbs a = Random(na), b = Random(nb);
        ExpectEuclid({"random", a, b, {}});
        const Limbs g = Random(1 + rng_() % 800);
        ExpectEuclid({"common factor", Multiply(a, g, context_), Multiply(b, g, context_), {}});
    }
}

// Long operands against GMP: random ones sharing a random factor, consecutive Fibonacci numbers
// (also times a factor), and powers of 2 and 5.
TEST_F(GcdTest, MatchesGmpUpToAMillionDigits) {
    for (const std::size_t digits : {10'000, 100'000, 1'000'000}) {
        const std::size_t n = digits / kLimbDigits;
        const Limbs g = Random(n / 3), a = Multiply(g, Random(n - n / 3), context_),
                    b = Multiply(g, Random(n - n / 3 - rng_() % 100), context_);
        const std::string expected = GmpGcd(ToDecimal(a, context_), ToDecimal(b, context_));
        EXPECT_EQ(ToDecimal(Gcd(a, b, context_), context_), expected) << digits << " digits, seed " << seed_;
    }
    const std::size_t k = 200'000;  // F(k) has 41,798 digits
    const std::string f1 =
        GmpDecimal([](mpz_t r, unsigned long i, unsigned long) { mpz_fib_ui(r, i); }, k + 1, 0);
    const std::string f0 =
        GmpDecimal([](mpz_t r, unsigned long i, unsigned long) { mpz_fib_ui(r, i); }, k, 0);
    EXPECT_EQ(Gcd(FromDecimal(f1), FromDecimal(f0), context_), Limbs{1});
    const Limbs g = Random(3000);
    EXPECT_EQ(Gcd(Multiply(g, FromDecimal(f1), context_), Multiply(g, FromDecimal(f0), context_), context_),
              g);
    const auto power = [](unsigned long two, unsigned long five) {
        return GmpDecimal(
            [](mpz_t r, unsigned long i, unsigned long j) {
                mpz_ui_pow_ui(r, 5, j);
                mpz_mul_2exp(r, r, i);
            },
            two, five);
    };
    const std::string p = power(300'000, 100'000), q = power(120'000, 250'000);
    EXPECT_EQ(ToDecimal(Gcd(FromDecimal(p), FromDecimal(q), context_), context_), GmpGcd(p, q));
}

// Cancelled at random moments, the gcd throws Cancelled or gives the right answer; the context then
// computes the next one right. The progress it reports is near GcdWork.
TEST_F(GcdTest, CancelsAndReportsItsProgress) {
    const std::size_t n = 30'000;
    const Limbs g = Random(n / 4), a = Multiply(g, Random(n), context_),
                b = Multiply(g, Random(n - 5), context_);
    context_.SetWorkTotal(GcdWork(n + n / 4));
    const Limbs expected = Gcd(a, b, context_);
    EXPECT_EQ(ToDecimal(expected, context_), GmpGcd(ToDecimal(a, context_), ToDecimal(b, context_)));
    const double work = context_.WorkDone(), model = GcdWork(n + n / 4);
    EXPECT_GT(work, 0.5 * model);
    EXPECT_LT(work, 2.0 * model);
    for (int i = 0; i < 4; ++i) {
        const std::chrono::microseconds delay(rng_() % 100'000);
        Limbs result;
        bool cancelled = false;
        std::thread worker([&] {
            try {
                result = Gcd(a, b, context_);
            } catch (const Cancelled&) {
                cancelled = true;
            }
        });
        std::this_thread::sleep_for(delay);
        context_.Cancel();
        worker.join();
        context_.Restart();
        if (!cancelled) {
            EXPECT_EQ(result, expected) << "seed " << seed_;
        }
        ASSERT_EQ(Gcd(a, b, context_), expected) << "seed " << seed_;
    }
}

// GcdPeakBytes bounds the bytes the gcd holds at its peak, its transforms' scratch included (a
// fresh context each time), for balanced operands and for a long one with a short one.
TEST_F(GcdTest, PeakBytesBoundTheRealPeak) {
    for (const auto& [na, nb] : std::vector<std::pair<std::size_t, std::size_t>>{
             {2000, 1990}, {20'000, 20'000}, {60'000, 60'000}, {60'000, 300}}) {
        const Limbs a = Random(na), b = Random(nb);
        ComputeContext context;
        const HeapPeak held;
        const Limbs r = Gcd(a, b, context);
        const double peak = held.Bytes();
        EXPECT_LE(peak, GcdPeakBytes(na)) << na << " and " << nb << " limbs";
        if (na == nb) {
            EXPECT_GT(peak, 0.4 * GcdPeakBytes(na)) << na << " limbs: the bound is loose";
        }
    }
}

}  // namespace
