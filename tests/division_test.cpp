// Division against a slow, plainly right one, and GMP; the reciprocal, the cancel, the work, the peak memory.
#include "Division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ComputeContext.h"
#include "DecimalText.h"
#include "Multiply.h"
#include "Thresholds.h"
#include "counted_heap.h"
#include "gmp_oracle.h"
#include "test_seed.h"

using namespace engine;

namespace {

using Method = QuotientRemainder (*)(const Limbs&, const Limbs&, ComputeContext&);

// a / b limb by limb from the top, each quotient limb found by bisection: slow, and plainly right.
QuotientRemainder SlowDivMod(const Limbs& a, const Limbs& b) {
    QuotientRemainder result{Limbs(a.size()), {}};
    Limbs& r = result.remainder;
    for (std::size_t i = a.size(); i-- > 0;) {
        r.insert(r.begin(), a[i]);  // r·B + a[i]
        Trim(r);
        Limb low = 0, high = kBase - 1;  // the largest d with d·b <= r
        while (low < high) {
            const Limb mid = low + (high - low + 1) / 2;
            if (Compare(MulSmall(b, mid), r) <= 0)
                low = mid;
            else
                high = mid - 1;
        }
        r = Sub(r, MulSmall(b, low));
        result.quotient[i] = low;
    }
    Trim(result.quotient);
    return result;
}

// Operands of n limbs, the top one never zero.
enum class Kind {
    kRandom,
    kNines,   // all limbs kBase - 1
    kTopOne,  // top limb 1: the largest normalizing factor
    kTopMax,  // top limb kBase - 1: none
    kHalf,    // kBase/2 then zeros: normalized already, the largest reciprocal
    kPower,   // 1 then zeros: B^(n-1)
    kSparse,  // each limb 0, kBase - 1 or random
};
constexpr Kind kKinds[] = {Kind::kRandom, Kind::kNines, Kind::kTopOne, Kind::kTopMax,
                           Kind::kHalf,   Kind::kPower, Kind::kSparse};

// What the dividend leaves over the divisor's multiple.
enum class Rest { kZero, kLargest, kRandom };

class DivisionTest : public ::testing::Test {
protected:
    void SetUp() override { RecordProperty("seed", std::to_string(seed_)); }

    Limb RandomLimb() { return static_cast<Limb>(rng_() % kBase); }

    Limbs Operand(Kind kind, std::size_t n) {
        Limbs a(n);
        for (Limb& limb : a) {
            switch (kind) {
                case Kind::kNines:
                    limb = kBase - 1;
                    break;
                case Kind::kHalf:
                case Kind::kPower:
                    limb = 0;
                    break;
                case Kind::kSparse: {
                    const Limb choices[] = {0, kBase - 1, RandomLimb()};
                    limb = choices[rng_() % 3];
                    break;
                }
                default:
                    limb = RandomLimb();
            }
        }
        if (n == 0) return a;
        Limb& top = a.back();
        switch (kind) {
            case Kind::kTopOne:
            case Kind::kPower:
                top = 1;
                break;
            case Kind::kTopMax:
                top = kBase - 1;
                break;
            case Kind::kHalf:
                top = kBase / 2;
                break;
            default:
                if (top == 0) top = 1 + RandomLimb() % (kBase - 1);
        }
        return a;
    }

    // q·b + rest, q of nq >= 1 limbs.
    Limbs Dividend(const Limbs& b, std::size_t nq, Kind kind, Rest rest) {
        const Limbs q = Operand(kind, nq);
        Limbs r;
        if (rest == Rest::kLargest) r = Sub(b, {1});
        if (rest == Rest::kRandom) {
            r = Operand(Kind::kRandom, b.size());
            r.back() %= b.back();  // below b
            Trim(r);
        }
        return Add(Multiply(q, b, context_), r);
    }

    // Every method that takes a / b, against the slow division.
    void ExpectRight(const Limbs& a, const Limbs& b) {
        const QuotientRemainder expected = SlowDivMod(a, b);
        std::vector<std::pair<const char*, Method>> methods = {{"DivMod", DivMod}};
        if (b.size() >= 2) {
            methods.emplace_back("schoolbook", SchoolbookDivMod);
            methods.emplace_back("Newton", NewtonDivMod);
        }
        for (const auto& [name, method] : methods) {
            const QuotientRemainder got = method(a, b, context_);
            ASSERT_EQ(got.quotient, expected.quotient)
                << name << ", " << a.size() << " / " << b.size() << " limbs, seed " << seed_;
            ASSERT_EQ(got.remainder, expected.remainder)
                << name << ", " << a.size() << " / " << b.size() << " limbs, seed " << seed_;
        }
        // The quotient alone, whose last block may go without its remainder.
        ASSERT_EQ(Quotient(a, b, context_), expected.quotient)
            << "Quotient, " << a.size() << " / " << b.size() << " limbs, seed " << seed_;
        if (b.size() >= 2) {
            ASSERT_EQ(NewtonQuotient(a, b, context_), expected.quotient)
                << "NewtonQuotient, " << a.size() << " / " << b.size() << " limbs, seed " << seed_;
        }
    }

    void ExpectSameAsGmp(const Limbs& a, const Limbs& b) {
        const QuotientRemainder got = DivMod(a, b, context_);
        const auto [q, r] = GmpDivMod(ToDecimal(a, context_), ToDecimal(b, context_));
        ASSERT_EQ(ToDecimal(got.quotient, context_), q)
            << a.size() << " / " << b.size() << " limbs, seed " << seed_;
        ASSERT_EQ(ToDecimal(got.remainder, context_), r)
            << a.size() << " / " << b.size() << " limbs, seed " << seed_;
        ASSERT_EQ(ToDecimal(Quotient(a, b, context_), context_), q)
            << "Quotient, " << a.size() << " / " << b.size() << " limbs, seed " << seed_;
    }

    ComputeContext context_;
    const unsigned seed_ = TestSeed();
    std::mt19937 rng_{seed_};
};

TEST_F(DivisionTest, SlowDivisionAgreesWithMachineArithmetic) {
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t a = (std::uint64_t{rng_()} << 32 | rng_()) % 1'000'000'000'000'000'000u;
        const std::uint64_t b =
            1 + (std::uint64_t{rng_()} << 32 | rng_()) % (i % 2 ? 1'000'000'000'000u : 1000u);
        const QuotientRemainder slow = SlowDivMod(FromSmall(a), FromSmall(b));
        ASSERT_EQ(slow.quotient, FromSmall(a / b)) << a << " / " << b;
        ASSERT_EQ(slow.remainder, FromSmall(a % b)) << a << " / " << b;
    }
}

// Every pair of short lengths, the dividend shorter than the divisor included, for every kind of both.
TEST_F(DivisionTest, ShortOperandsOfEveryLengthPair) {
    for (std::size_t na = 1; na <= 14; ++na)
        for (std::size_t nb = 1; nb <= na + 1; ++nb)
            for (const Kind ka : {Kind::kRandom, Kind::kNines, Kind::kPower, Kind::kSparse})
                for (const Kind kb : kKinds)
                    ASSERT_NO_FATAL_FAILURE(ExpectRight(Operand(ka, na), Operand(kb, nb)));
}

// Divisors on both sides of kDivisionNewtonThreshold, by quotients on both sides of each change in
// the Newton division's blocks (one block, two, blocks as long as the divisor allows, many).
TEST_F(DivisionTest, EveryLengthPairNearTheNewtonThreshold) {
    constexpr std::size_t t = kDivisionNewtonThreshold;
    for (std::size_t nb = t - 2; nb <= t + 2; ++nb) {
        for (const std::size_t nq :
             {std::size_t{1}, std::size_t{2}, nb / 2 - 1, nb / 2, nb / 2 + 1, nb - 2, nb - 1, nb, nb + 1,
              2 * nb - 3, 2 * nb - 2, 2 * nb - 1, 2 * nb, 5 * nb + 3})
            for (const Kind kind : {Kind::kRandom, Kind::kTopOne, Kind::kNines})
                for (const Rest rest : {Rest::kZero, Rest::kLargest, Rest::kRandom}) {
                    const Limbs b = Operand(kind, nb);
                    ASSERT_NO_FATAL_FAILURE(ExpectRight(Dividend(b, nq, Kind::kRandom, rest), b))
                        << "quotient of " << nq << " limbs";
                }
    }
}

// The edge operands, at lengths about the threshold: divisors of every kind; dividends an exact
// multiple, a multiple plus the largest remainder, all nines, a power of the base, one less than
// the divisor and the divisor itself.
TEST_F(DivisionTest, EdgeOperands) {
    constexpr std::size_t t = kDivisionNewtonThreshold;
    for (const std::size_t nb : {std::size_t{2}, std::size_t{3}, t - 1, t, 2 * t + 1})
        for (const Kind kind : kKinds) {
            const Limbs b = Operand(kind, nb);
            for (const std::size_t nq : {std::size_t{1}, nb - 1, nb, 3 * nb}) {
                for (const Kind qKind : {Kind::kNines, Kind::kRandom, Kind::kPower})
                    for (const Rest rest : {Rest::kZero, Rest::kLargest})
                        ASSERT_NO_FATAL_FAILURE(ExpectRight(Dividend(b, nq, qKind, rest), b));
                ASSERT_NO_FATAL_FAILURE(ExpectRight(Operand(Kind::kNines, nb + nq), b));
                ASSERT_NO_FATAL_FAILURE(ExpectRight(Operand(Kind::kPower, nb + nq), b));
            }
            ASSERT_NO_FATAL_FAILURE(ExpectRight(Sub(b, {1}), b));
            ASSERT_NO_FATAL_FAILURE(ExpectRight(b, b));
        }
}

// A quotient limb the schoolbook division estimates one too large from the top limbs, so that it
// adds the divisor back: b's lower limbs all nines under 0 and kBase/2, a = (kBase - 1)·b - 1.
TEST_F(DivisionTest, SchoolbookAddsBackWhereTheTopLimbsMislead) {
    for (const std::size_t n :
         {std::size_t{3}, std::size_t{4}, kDivisionNewtonThreshold - 1, kDivisionNewtonThreshold}) {
        Limbs b(n, kBase - 1);
        b[n - 2] = 0;
        b[n - 1] = kBase / 2;
        const Limbs a = Sub(MulSmall(b, kBase - 1), {1});
        const QuotientRemainder expected{{kBase - 2}, Sub(b, {1})};
        ASSERT_NO_FATAL_FAILURE(ExpectRight(a, b));
        const QuotientRemainder got = SchoolbookDivMod(a, b, context_);
        EXPECT_EQ(got.quotient, expected.quotient) << n << " limbs";
        EXPECT_EQ(got.remainder, expected.remainder) << n << " limbs";
    }
}

// Newton's division where the reciprocal takes one Newton step and two, and its blocks are as
// long as the divisor allows, against the schoolbook one (right by the tests above).
TEST_F(DivisionTest, NewtonMatchesSchoolbookWhereTheReciprocalTakesSteps) {
    constexpr std::size_t t = kDivisionNewtonThreshold;
    for (const std::size_t nb : {2 * t - 3, 2 * t, 2 * t + 3, 4 * t + 1, std::size_t{1000}})
        for (const std::size_t nq :
             {std::size_t{1}, nb / 2, nb - 1, nb, nb + 1, 2 * nb, 7 * nb, 7 * (nb - 1)})
            for (const Kind kind : {Kind::kRandom, Kind::kTopOne, Kind::kNines, Kind::kHalf}) {
                const Limbs b = Operand(kind, nb);
                const Limbs a = Dividend(b, nq, Kind::kRandom, nq % 2 ? Rest::kLargest : Rest::kRandom);
                const QuotientRemainder newton = NewtonDivMod(a, b, context_);
                const QuotientRemainder schoolbook = SchoolbookDivMod(a, b, context_);
                ASSERT_EQ(newton.quotient, schoolbook.quotient)
                    << nq << " / " << nb << " limbs, seed " << seed_;
                ASSERT_EQ(newton.remainder, schoolbook.remainder)
                    << nq << " / " << nb << " limbs, seed " << seed_;
            }
}

// A long quotient's blocks share the reciprocal's transforms for their estimates: whole ones, and wrapped
// ones for products a little past a transform length (blocks of 4,100 limbs: 8,206-limb products, past
// 8,192), by the fine estimates and by DivideBlock's (blocks of nb - 1 limbs); quotient and remainder, and
// the quotient alone.
TEST_F(DivisionTest, BlocksSharingTheReciprocalsTransformsMatchSchoolbook) {
    struct Lengths {
        std::size_t nq, nb;
    };
    for (const auto& [nq, nb] :
         std::vector<Lengths>{{5 * 4100, 5000}, {6 * 4099 - 1, 4100}, {8 * 1500, 2000}}) {
        for (const Kind kind : {Kind::kRandom, Kind::kNines}) {
            const Limbs b = Operand(kind, nb);
            const Limbs a = Dividend(b, nq, Kind::kRandom, Rest::kLargest);
            const QuotientRemainder newton = NewtonDivMod(a, b, context_);
            const QuotientRemainder schoolbook = SchoolbookDivMod(a, b, context_);
            ASSERT_EQ(newton.quotient, schoolbook.quotient) << nq << " / " << nb << " limbs, seed " << seed_;
            ASSERT_EQ(newton.remainder, schoolbook.remainder)
                << nq << " / " << nb << " limbs, seed " << seed_;
            ASSERT_EQ(NewtonQuotient(a, b, context_), schoolbook.quotient) << nq << " / " << nb << " limbs";
        }
    }
}

// B^(2n)/b within 3 units, from its schoolbook start through one Newton step and several, for
// normalized divisors: kBase/2 then zeros (the largest reciprocal, 2·B^n), then nines, all
// nines (the smallest), random.
TEST_F(DivisionTest, ReciprocalIsWithinThreeUnits) {
    constexpr std::size_t t = kDivisionNewtonThreshold;
    std::vector<std::size_t> lengths;
    for (std::size_t n = 2; n <= 2 * t + 4; ++n) lengths.push_back(n);
    for (const std::size_t n : {4 * t - 3, 4 * t, std::size_t{1000}, std::size_t{4099}}) lengths.push_back(n);
    for (const std::size_t n : lengths) {
        Limbs halfThenNines = Operand(Kind::kHalf, n);
        std::fill(halfThenNines.begin(), halfThenNines.end() - 1, kBase - 1);
        Limbs random = Operand(Kind::kRandom, n);
        random.back() = kBase / 2 + random.back() % (kBase / 2);
        for (const Limbs& b : {Operand(Kind::kHalf, n), halfThenNines, Operand(Kind::kNines, n), random}) {
            Limbs power(2 * n + 1, 0);
            power.back() = 1;
            const Limbs floor = SchoolbookDivMod(power, b, context_).quotient;  // ⌊B^2n / b⌋
            const Limbs x = Reciprocal(b, context_);
            // |x - B^2n/b| < 3: x from ⌊B^2n/b⌋ - 2 to ⌊B^2n/b⌋ + 3.
            const bool within =
                Compare(x, floor) >= 0 ? Compare(Sub(x, floor), {3}) <= 0 : Compare(Sub(floor, x), {2}) <= 0;
            ASSERT_TRUE(within) << n << " limbs, top limb " << b.back() << ", seed " << seed_;
        }
    }
}

// Divisors whose blocks' products q·v go modulo (B^n - 1)·B^low (n a transform length just below the
// divisor's n + 2 limbs), and reciprocals whose steps' d·y do, at each end of where they do, against GMP:
// random divisors, the largest dividends for their quotients, nines.
TEST_F(DivisionTest, DivisionsModuloWrappedAndLowMatchGmp) {
    constexpr std::size_t n = 3 << 13;  // a length the narrow and the wide transforms take
    for (const std::size_t nb : {n - 2, n + 2, n + n / 16, n + n / 8 - 2}) {
        const Limbs b = Operand(Kind::kRandom, nb);
        for (const std::size_t nq : {nb / 2, nb + 1, 2 * nb - 4})
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsGmp(Dividend(b, nq, Kind::kRandom, Rest::kLargest), b)) << nb;
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsGmp(Operand(Kind::kNines, 2 * nb), Operand(Kind::kNines, nb)))
            << nb;
    }
}

// Long random operands against GMP, up to 10^6 digits, for every method's way: one limb, schoolbook
// with a long quotient, Newton balanced, unbalanced and with a short quotient.
TEST_F(DivisionTest, LongDivisionsMatchGmp) {
    struct Lengths {
        std::size_t na, nb;
    };
    constexpr std::size_t million = 111'112;  // limbs of 10^6 digits
    for (const auto& [na, nb] : std::vector<Lengths>{{million, 1},
                                                     {million, 2},
                                                     {million, 50},
                                                     {million, 1000},
                                                     {million, million / 2},
                                                     {million, million - 3000},
                                                     {million, million},
                                                     {86'000, 37'000}}) {
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsGmp(Operand(Kind::kRandom, na), Operand(Kind::kRandom, nb)));
    }
    const Limbs b = Operand(Kind::kTopOne, 40'000);
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsGmp(Dividend(b, 70'001, Kind::kRandom, Rest::kLargest), b));
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsGmp(Operand(Kind::kNines, million), Operand(Kind::kNines, 50'000)));
}

// A computation cancelled before the call stops at DivMod's first check, by every method.
TEST_F(DivisionTest, CancelledBeforeTheCallThrows) {
    struct Case {
        Method method;
        std::size_t na, nb;
    };
    for (const auto& [method, na, nb] : std::vector<Case>{{DivMod, 1'000'000, 1},
                                                          {DivMod, 1'000'000, 10},
                                                          {DivMod, 200'000, 100'000},
                                                          {SchoolbookDivMod, 100'000, 50'000},
                                                          {NewtonDivMod, 1'000'000, 10}}) {
        const Limbs a = Operand(Kind::kRandom, na), b = Operand(Kind::kRandom, nb);
        ComputeContext context;
        context.Cancel();
        EXPECT_THROW(method(a, b, context), Cancelled) << na << " / " << nb << " limbs";
    }
}

// The work DivMod (and Quotient) reports through its products and rows is the work DivisionWork plans:
// the same for schoolbook, and within the transforms' own estimate (TransformWork) for Newton's.
TEST_F(DivisionTest, WorkIsThePlannedWork) {
    struct Lengths {
        std::size_t na, nb;
    };
    for (const auto& [na, nb] : std::vector<Lengths>{{50'000, 2},
                                                     {50'000, 63},
                                                     {2000, 1000},
                                                     {50'000, 200},
                                                     {100'000, 1000},
                                                     {100'000, 90'000},
                                                     {200'000, 100'000}}) {
        const Limbs a = Operand(Kind::kRandom, na), b = Operand(Kind::kRandom, nb);
        for (const bool remainder : {true, false}) {
            const double before = context_.WorkDone();
            remainder ? (void)DivMod(a, b, context_) : (void)Quotient(a, b, context_);
            const double done = context_.WorkDone() - before, planned = DivisionWork(na, nb, remainder);
            const std::string what = std::to_string(na) + " / " + std::to_string(nb) + " limbs" +
                                     (remainder ? "" : ", the quotient alone");
            if (nb < kDivisionNewtonThreshold) {
                EXPECT_DOUBLE_EQ(done, planned) << what;
            } else {
                EXPECT_GT(planned, 0) << what;
                EXPECT_NEAR(done / planned, 1.0, 0.2) << what;
            }
        }
    }
}

// The peak of everything a division allocates, the arena at its largest included, is never above
// DivisionPeakBytes, and not far below it. The same division has run on the context before: the
// twiddle tables (left out, as SquareRootPeakBytes leaves them) and the arena are grown already,
// and the arena's bytes are added to the peak of the rest.
TEST_F(DivisionTest, PeakBytesAreNeverBelowTheMeasuredPeak) {
    struct Lengths {
        std::size_t na, nb;
    };
    static std::atomic<std::size_t> arenaLive{0};
    static const ArenaMemory arenaMemory{[](std::size_t bytes) {
                                             arenaLive += bytes;
                                             return ::operator new(bytes);
                                         },
                                         [](void* p, std::size_t bytes) {
                                             arenaLive -= bytes;
                                             ::operator delete(p);
                                         }};
    for (const auto& [na, nb] : std::vector<Lengths>{{100'000, 1},
                                                     {200'000, 30},
                                                     {200'000, 60},
                                                     {200'000, 100'000},
                                                     {100'000, 99'000},
                                                     {14'265, 14'183},
                                                     {17'919, 15'371},
                                                     {400'000, 20'000},
                                                     {100'000, 1000},
                                                     {300'000, 200}}) {
        const Limbs a = Operand(Kind::kRandom, na), b = Operand(Kind::kRandom, nb);
        ComputeContext context({.arenaMemory = &arenaMemory});
        DivMod(a, b, context);
        const HeapPeak held;
        DivMod(a, b, context);
        const double peak = held.Bytes() + static_cast<double>(arenaLive);
        const double planned = DivisionPeakBytes(na, nb);
        EXPECT_LE(peak, planned) << na << " / " << nb << " limbs";
        EXPECT_LE(planned, 1.5 * peak + 100'000) << na << " / " << nb << " limbs";
    }
}

}  // namespace
