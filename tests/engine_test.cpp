// The fast engine against the reference methods, by properties at large sizes, and against GMP.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "Classical.h"
#include "ComputeContext.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "Engine.h"
#include "Factorial.h"
#include "LongInt.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "NttKernels.h"
#include "Parallel.h"
#include "PrimeProduct.h"
#include "SquareRoot.h"
#include "WorkWeights.h"
#include "counted_heap.h"
#include "gmp_oracle.h"
#include "test_seed.h"

using namespace engine;

namespace {

// value·10^(2·places) as limbs.
Limbs Radicand(std::uint32_t value, std::size_t places) {
    Limbs n = ShiftUp(FromSmall(value), 2 * places / kLimbDigits);
    for (std::size_t i = 0; i < 2 * places % kLimbDigits; ++i) n = MulSmall(n, 10);
    return n;
}

// r² <= N < (r + 1)².
void ExpectFloorRoot(const Limbs& r, std::uint32_t value, std::size_t places, ComputeContext& context) {
    const Limbs n = Radicand(value, places);
    EXPECT_LE(Compare(Square(r, context), n), 0) << "value " << value << ", places " << places;
    EXPECT_GT(Compare(Square(Add(r, {1}), context), n), 0) << "value " << value << ", places " << places;
}

TEST(DecimalText, LimbsToAndFromLongInt) {
    ComputeContext context;
    for (const std::string& text :
         std::vector<std::string>{"0", "7", "999999999", "1000000000", "123456789012345678901234567890",
                                  std::string(1000, '9'), "1" + std::string(26, '0')}) {
        const LongInt n(text);
        const Limbs a = ToLimbs(n);
        EXPECT_EQ(ToDecimal(a, context), text);
        EXPECT_EQ(ToLongInt(a).ToText(), text);
        EXPECT_EQ(Compare(ToLongInt(a), n), 0);
    }
    EXPECT_EQ(ToLimbs(LongInt(std::string("000123"))), Limbs{123});  // high-order zeros go
    EXPECT_EQ(ToLimbs(LongInt(0)), Limbs{});
}

TEST(EngineSqrt, MatchesDigitByDigitOnAGrid) {
    ComputeContext context;
    for (int value = 0; value <= 120; ++value)
        for (int places = -2; places <= 80; ++places)
            ASSERT_EQ(EngineSqrtLine(places, value, context), ClassicalSqrtLine(places, value, context))
                << "value " << value << ", places " << places;
}

TEST(EngineSqrt, MatchesDigitByDigitOnRandomCases) {
    ComputeContext context;
    const unsigned seed = TestSeed();
    std::mt19937 rng(seed);
    for (int i = 0; i < 60; ++i) {
        const int value = static_cast<int>(rng() % 2147483648u);
        const int places = static_cast<int>(rng() % 700);
        ASSERT_EQ(EngineSqrtLine(places, value, context), ClassicalSqrtLine(places, value, context))
            << "value " << value << ", places " << places << ", seed " << seed;
    }
    for (const int value : {2147483647, 2147395600, 2147395599, 1, 4, 99, 10000})
        EXPECT_EQ(EngineSqrtLine(250, value, context), ClassicalSqrtLine(250, value, context)) << value;
}

// Perfect squares put the root exactly on a multiple of the guard digits: the squaring check decides.
TEST(EngineSqrt, ExactRootsGoThroughTheSquaringCheck) {
    ComputeContext context;
    for (const std::uint32_t root : {1u, 2u, 3u, 46340u}) {
        for (const std::size_t places : {1u, 9u, 17u, 100u, 5000u}) {
            std::string expected = std::to_string(root) + std::string(places, '0');
            EXPECT_EQ(ToDecimal(ScaledSquareRoot(root * root, places, context), context), expected)
                << root << ", " << places;
        }
    }
}

// The settling of a root within two of the floor, by r² modulo B^(|r|+1), whatever
// side the root starts on; the short roots by the whole squares.
TEST(EngineSqrt, SettlesARootWithinTwoOfTheFloor) {
    ComputeContext context;
    for (const std::uint32_t value : {2u, 4u, 99u, 2147483647u})
        for (const std::size_t places : {0u, 3u, 9u, 40u, 1'000u, 30'000u, 300'000u}) {
            const Limbs root = ScaledSquareRoot(value, places, context);
            for (const int offset : {-2, -1, 0, 1, 2}) {
                if (offset < 0 && Compare(root, FromSmall(2)) < 0) continue;
                Limbs start = offset < 0 ? Sub(root, FromSmall(static_cast<std::uint64_t>(-offset)))
                                         : Add(root, FromSmall(static_cast<std::uint64_t>(offset)));
                EXPECT_EQ(Compare(SettledSquareRoot(std::move(start), value, places, context), root), 0)
                    << "value " << value << ", places " << places << ", offset " << offset;
            }
        }
}

TEST(EngineSqrt, IsTheFloorOfTheRootAtLargeSizes) {
    ComputeContext context;
    for (const std::uint32_t value : {2u, 3u, 2147483647u})
        for (const std::size_t places : {100'000u, 1'000'000u})
            ExpectFloorRoot(ScaledSquareRoot(value, places, context), value, places, context);
}

// The lean roots take their last product in slices: the same digits, with a lower peak where that
// product is a long transform, the leanest lower still.
TEST(EngineSqrt, TheLeanRootIsTheSameRoot) {
    ComputeContext context;
    for (const RootMemory memory : {RootMemory::kLean, RootMemory::kLeanest})
        for (const std::uint32_t value : {2u, 1000003u, 2147483647u})
            for (const std::size_t places : {50u, 1'000u, 54'321u, 1'000'000u})
                EXPECT_EQ(ScaledSquareRoot(value, places, context, memory),
                          ScaledSquareRoot(value, places, context))
                    << "value " << value << ", places " << places
                    << (memory == RootMemory::kLean ? ", lean" : ", leanest");
    for (const std::size_t places :
         {std::size_t{10'000'000}, std::size_t{1'000'000'000}, std::size_t{10'000'000'000}}) {
        EXPECT_LT(SquareRootPeakBytes(places, RootMemory::kLean), 0.9 * SquareRootPeakBytes(places))
            << places;
        EXPECT_LT(SquareRootPeakBytes(places, RootMemory::kLeanest),
                  SquareRootPeakBytes(places, RootMemory::kLean))
            << places;
    }
}

TEST(EngineSqrt, MatchesGmp) {
    ComputeContext context;
    for (const unsigned long value : {2ul, 5ul, 1000003ul, 2147483647ul})
        for (const unsigned long places : {1'000ul, 54'321ul, 1'000'000ul})
            ASSERT_EQ(
                ToDecimal(ScaledSquareRoot(static_cast<std::uint32_t>(value), places, context), context),
                GmpScaledRoot(value, places))
                << "value " << value << ", places " << places;
}

// Where a Newton step's scale lies a little past a transform length, its difference comes from the
// square modulo (B^n - 1)·B^low (times the value, of two limbs for 2147483647): the last step's here, at
// the lengths past 2^k and 3·2^k of the kind the loops take, against GMP.
TEST(EngineSqrt, StepsModuloWrappedAndLowMatchGmp) {
    ComputeContext context;
    int split = 0;
    for (std::size_t n = 1 << 12; n <= (1 << 16); n *= 2)
        for (const std::size_t length : {n, 3 * n / 2}) {
            const std::size_t k = length + length / 16 - 3;  // the step's modulus of k + 3 limbs
            if (engine::WrappedModulusFor(k + 3, true, engine::TransformLoops::Here()).low == 0) continue;
            ++split;
            // k = (F + 1)/2 + 1 for F = ⌈(places + 18)/9⌉ fraction limbs
            const unsigned long places = 9 * (2 * (k - 1) - 1) - 18;
            for (const unsigned long value : {2ul, 2147483647ul})
                ASSERT_EQ(
                    ToDecimal(ScaledSquareRoot(static_cast<std::uint32_t>(value), places, context), context),
                    GmpScaledRoot(value, places))
                    << "value " << value << ", places " << places;
        }
    EXPECT_GT(split, 0);
}

// z ≈ B^k/√v within a few units: (z - 5)²·v <= B^2k <= (z + 5)²·v.
TEST(EngineSqrt, InverseRootIsWithinAFewUnits) {
    ComputeContext context;
    for (const std::uint32_t value : {1u, 2u, 7u, 1000000000u, 2147483647u})
        for (const std::size_t k : {1u, 2u, 3u, 4u, 5u, 9u, 40u, 3000u, 100'003u}) {
            const Limbs z = InverseSquareRoot(value, k, context);
            const Limbs target = ShiftUp({1}, 2 * k);
            const Limbs five = {5};
            EXPECT_LE(Compare(Multiply(Square(Sub(z, five), context), FromSmall(value), context), target), 0)
                << value << ", " << k;
            EXPECT_GE(Compare(Multiply(Square(Add(z, five), context), FromSmall(value), context), target), 0)
                << value << ", " << k;
        }
}

TEST(EngineFactorial, MatchesTheMulIntLoop) {
    ComputeContext context;
    for (int n = -3; n <= 700; ++n)
        ASSERT_EQ(EngineFactorialLine(n, context), ClassicalFactorialLine(n, context)) << "n " << n;
    for (const int n : {1000, 2345, 4000})
        ASSERT_EQ(EngineFactorialLine(n, context), ClassicalFactorialLine(n, context)) << "n " << n;
}

TEST(EngineFactorial, MatchesGmp) {
    ComputeContext context;
    for (const unsigned long n : {10'000ul, 100'000ul, 250'000ul})
        ASSERT_EQ(EngineFactorialLine(static_cast<int>(n), context), GmpFactorial(n)) << "n " << n;
}

// The work n! reports is the work its plans count: the plan made after the sieve, from the primes'
// exponents, to within a few hundredths (it once left out the results laid down in fresh memory, and
// counted the products a twentieth short); the estimate from n alone, before the start, to a tenth.
TEST(EngineFactorial, ReportsTheWorkItsPlansCount) {
    for (const std::uint32_t n : {200'000u, 1'000'000u}) {
        ComputeContext context;
        std::vector<std::uint32_t> primes = PrimesUpTo(n, context);
        std::vector<std::uint32_t> exponents = ExponentsOf(
            primes, [n](std::uint32_t p) { return FactorialExponent(n, p); }, context);
        exponents[0] -= FactorialExponent(n, 5);  // the trailing zeros' twos and fives, as n! leaves them out
        exponents[2] = 0;
        const double planned = PrimePowerProductWork(primes, exponents, context), before = context.WorkDone();
        PrimePowerProduct(primes, exponents, context);
        EXPECT_NEAR((context.WorkDone() - before) / planned, 1.0, 0.03) << n << "!";

        ComputeContext whole;
        const FactorialParts parts = Factorial(n, whole);
        const double text =
            Weights().decimal * static_cast<double>(parts.significant.size());  // not done here
        EXPECT_NEAR(whole.WorkDone() / (FactorialWork(n) - text), 1.0, 0.1) << n << "!";
    }
}

// FactorialPeakBytes bounds what n! holds at its peak, its arena included (the twiddle tables beside it,
// which the plans count apart), and closely: the refusal follows it. It once counted half of n! more
// for the allocator's heap, which the fixed threshold for mapping a block no longer keeps.
TEST(EngineFactorial, PeakBytesBoundTheRealPeakClosely) {
    for (const std::uint32_t n : {100'000u, 300'000u, 1'000'000u, 3'000'000u}) {
        const HeapPeak held;
        std::size_t limbs = 0;
        {
            ComputeContext context;
            limbs = Factorial(n, context).significant.size();
        }
        EXPECT_LE(held.Bytes(), FactorialPeakBytes(n) + TwiddleTableBytes(limbs)) << n << "!";
        EXPECT_GT(held.Bytes(), 0.9 * FactorialPeakBytes(n)) << n << "!: the bound is loose";
    }
}

// The same for the square root, fast and lean: its linear passes (the results laid down, complemented,
// halved, summed) are a tenth of its work, which its plan once left out.
TEST(EngineSqrt, ReportsTheWorkItsPlanCounts) {
    for (const std::size_t places : {1'000'000u, 4'000'000u})
        for (const RootMemory memory : {RootMemory::kFast, RootMemory::kLean}) {
            ComputeContext context;
            ScaledSquareRoot(3, places, context, memory);
            const double text =
                Weights().decimal * static_cast<double>((places + 18 + 8) / 9);  // not done here
            EXPECT_NEAR(context.WorkDone() / (SquareRootWork(places, memory) - text), 1.0, 0.03)
                << places << " places, " << (memory == RootMemory::kFast ? "fast" : "lean");
        }
}

TEST(Engine, OneThreadAndPlainLoopsGiveTheSameLines) {
    ComputeContext context;
    const std::string sqrtLine = EngineSqrtLine(300'000, 7, context);
    const std::string factorialLine = EngineFactorialLine(60'000, context);
    ComputeContext plain({.threads = 1, .vectorKernels = false});
    EXPECT_EQ(EngineSqrtLine(300'000, 7, plain), sqrtLine);
    EXPECT_EQ(EngineFactorialLine(60'000, plain), factorialLine);
}

}  // namespace

namespace {

using Command = std::function<std::string(ComputeContext&)>;

// Runs compute on a thread of its own under `context`, cancelled after `delay`.
// Returns the line, or "" when the computation stopped for the cancel.
std::string RunCancelledAfter(const Command& compute, ComputeContext& context,
                              std::chrono::microseconds delay) {
    std::string line;
    std::thread worker([&] {
        try {
            line = compute(context);
        } catch (const Cancelled&) {
            line.clear();
        }
    });
    std::this_thread::sleep_for(delay);
    context.Cancel();
    worker.join();
    context.Restart();
    return line;
}

TEST(ComputeContext, FractionNeverGoesBackAndACancelHoldsUntilRestart) {
    ComputeContext context;
    context.SetWorkTotal(100);
    context.AddWork(50);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.5);
    context.SetWorkTotalKeepingProgress(200);  // more work found on the way
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.5);
    context.AddWork(60);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.55);
    context.AddWork(1000);  // far past the estimate: still short of the end
    EXPECT_LT(context.Fraction(), 1.0);
    EXPECT_LT(context.SecondsLeft(), 0);  // too soon to tell
    context.SetWorkTotal(10);             // the next computation starts from nothing
    EXPECT_EQ(context.Fraction(), 0);

    EXPECT_NO_THROW(context.CheckCancelled());
    context.Cancel();
    EXPECT_THROW(context.CheckCancelled(), Cancelled);
    EXPECT_THROW(context.CheckCancelled(), Cancelled);
    context.Restart();
    EXPECT_NO_THROW(context.CheckCancelled());
}

// The fraction is the work done against the estimate up to the tail, then slows at the same pace it
// had, and stays short of the end however long the work runs past the estimate.
TEST(ComputeContext, FractionFollowsTheWorkUntilTheTailThenNeverReachesTheEnd) {
    ComputeContext context;
    context.SetWorkTotal(1000);
    context.AddWork(900);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.9);
    context.AddWork(50);
    EXPECT_NEAR(context.Fraction(), 1 - kEstimateTail, 1e-12);
    context.AddWork(1);  // the pace at the tail's start is the pace before it
    EXPECT_NEAR(context.Fraction(), 1 - kEstimateTail + 0.001, 1e-4);
    context.AddWork(49);  // the estimate met: the fraction is within the tail's share of the end
    EXPECT_NEAR(context.Fraction(), 1 - kEstimateTail / 2, 1e-12);
    double last = context.Fraction();
    for (int i = 0; i < 10; ++i) {
        context.AddWork(1000 << i);
        EXPECT_GT(context.Fraction(), last);
        EXPECT_LT(context.Fraction(), 1.0);
        last = context.Fraction();
    }
}

// A job in two parts runs one fraction from 0 to 1: the computation over its share, the check over
// the rest, each from its own totals; the fraction never goes back, even where the computation's
// estimate was long; the next job starts from nothing.
TEST(ComputeContext, PartsOfAJobShareOneFraction) {
    ComputeContext context;
    context.BeginPart(0, 0.6);
    context.SetWorkTotal(100);
    context.AddWork(50);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.3);
    context.SetWorkTotal(200);  // an engine call's own total, within the part
    context.AddWork(100);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.3);
    context.AddWork(60);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.48);
    context.BeginPart(0.6, 1);  // the computation ends short of its estimate
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.6);
    context.SetWorkTotal(10);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.6);
    context.AddWork(5);
    EXPECT_DOUBLE_EQ(context.Fraction(), 0.8);
    context.AddWork(100);
    EXPECT_LT(context.Fraction(), 1.0);

    context.BeginPart(0.2, 1);  // a part earlier than the fraction shown: it holds
    context.SetWorkTotal(10);
    EXPECT_GE(context.Fraction(), 0.8);
    context.Restart();
    context.SetWorkTotal(10);
    EXPECT_EQ(context.Fraction(), 0);
}

// The helper takes a task whether it is still looking for one or already asleep, and the caller
// gets the result (or the failure) whether the helper finishes before it or long after it.
TEST(ForkJoin, EveryTaskRunsOnceWhateverTheTimingAndFailuresComeBack) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds idleBefore, helperTakes, callerTakes;
    };
    const Case cases[] = {{milliseconds(0), milliseconds(0), milliseconds(0)},
                          {milliseconds(0), milliseconds(3), milliseconds(0)},
                          {milliseconds(0), milliseconds(0), milliseconds(3)},
                          {milliseconds(3), milliseconds(0), milliseconds(0)},
                          {milliseconds(3), milliseconds(3), milliseconds(3)}};
    ForkJoin forkJoin;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "idle " << c.idleBefore.count() << " ms, helper " << c.helperTakes.count()
                     << " ms, caller " << c.callerTakes.count() << " ms");
        int helperRuns = 0, callerRuns = 0;
        for (int round = 0; round < 20; ++round) {
            std::this_thread::sleep_for(c.idleBefore);
            forkJoin.Invoke(
                [&] {
                    std::this_thread::sleep_for(c.helperTakes);
                    ++helperRuns;
                },
                [&] {
                    std::this_thread::sleep_for(c.callerTakes);
                    ++callerRuns;
                });
        }
        EXPECT_EQ(helperRuns, 20);
        EXPECT_EQ(callerRuns, 20);
        EXPECT_THROW(forkJoin.Invoke(
                         [&] {
                             std::this_thread::sleep_for(c.helperTakes);
                             throw std::runtime_error("helper");
                         },
                         [&] { std::this_thread::sleep_for(c.callerTakes); }),
                     std::runtime_error);
    }
}

// A split's first half computes under the helper's context, which reports to the root: its work
// counts in the root's progress and the root's cancel stops it. Nested in a split, or on one
// thread, both halves get the context they were called under.
TEST(ComputeContext, ASplitsHelperReportsToItsRootAndNestedSplitsStayInline) {
    ComputeContext root;
    root.SetWorkTotal(100);
    ComputeContext* firstGot = nullptr;
    ComputeContext* nestedFirst = nullptr;
    ComputeContext* nestedSecond = nullptr;
    root.ParallelInvokeSplit(
        [&](ComputeContext& c) {
            firstGot = &c;
            c.AddWork(30);
        },
        [&](ComputeContext& c) {
            c.AddWork(20);
            c.ParallelInvokeSplit([&](ComputeContext& n) { nestedFirst = &n; },
                                  [&](ComputeContext& n) { nestedSecond = &n; });
        });
    EXPECT_NE(firstGot, &root);  // the machines that run the tests have two cores
    EXPECT_EQ(nestedFirst, &root);
    EXPECT_EQ(nestedSecond, &root);
    EXPECT_DOUBLE_EQ(root.WorkDone(), 50);

    root.Cancel();
    bool secondRan = false;
    EXPECT_THROW(root.ParallelInvokeSplit([](ComputeContext& c) { c.CheckCancelled(); },
                                          [&](ComputeContext&) { secondRan = true; }),
                 Cancelled);
    EXPECT_TRUE(secondRan);
    root.Restart();
    EXPECT_NO_THROW(root.ParallelInvokeSplit([](ComputeContext& c) { c.CheckCancelled(); },
                                             [](ComputeContext& c) { c.CheckCancelled(); }));

    ComputeContext single({.threads = 1});
    ComputeContext* got[2] = {};
    single.ParallelInvokeSplit([&](ComputeContext& c) { got[0] = &c; },
                               [&](ComputeContext& c) { got[1] = &c; });
    EXPECT_EQ(got[0], &single);
    EXPECT_EQ(got[1], &single);
}

// A product tree split over two threads against the product taken one factor at a time, for every count
// around the leaves' size and a few trees deep enough for transforms.
TEST(ProductTree, OnTwoThreadsIsTheProductOneFactorAtATime) {
    ComputeContext two, one({.threads = 1});
    const unsigned seed = TestSeed();
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> words(6000);
    for (std::uint32_t& w : words) w = static_cast<std::uint32_t>(rng() | 1u << 31);
    Limbs slow{1};
    for (std::size_t count = 0; count <= 3 * kLeafFactors + 1; ++count) {
        ASSERT_EQ(ProductOfWords(words, 0, count, two), slow) << "count " << count << ", seed " << seed;
        slow = MultiplyByWord(slow, words[count], one);
    }
    for (const std::size_t count : {std::size_t{1000}, std::size_t{6000}}) {
        slow = {1};
        for (std::size_t i = 0; i < count; ++i) slow = Multiply(slow, FromSmall(words[i]), one);
        ASSERT_EQ(ProductOfWords(words, 0, count, two), slow) << "count " << count << ", seed " << seed;
        ASSERT_EQ(ProductOfWords(words, 0, count, one), slow) << "count " << count << ", seed " << seed;
    }
}

// A product by the wide transforms (which take products past 3·2^25 limbs), as text.
std::string WideProductText(const Limbs& a, const Limbs& b, ComputeContext& context) {
    Limbs r(a.size() + b.size());
    WideNttMultiply(a.data(), a.size(), b.data(), b.size(), r.data(), context);
    return ToDecimal(r, context);
}

// The same context goes on to the next computation: its scratch, left wherever the cancel struck, is reused,
// by the narrow transforms and the wide ones in turn.
TEST(EngineCancel, CancellingAtRandomPointsNeverCorruptsALaterResult) {
    ComputeContext context;
    const unsigned seed = TestSeed();
    std::mt19937 rng(seed);
    Limbs a(300'000), b(200'001);
    for (Limb& limb : a) limb = static_cast<Limb>(rng() % kBase);
    for (Limb& limb : b) limb = static_cast<Limb>(rng() % kBase);
    const std::vector<std::pair<Command, std::string>> commands = {
        {[&](ComputeContext& c) { return WideProductText(a, b, c); }, WideProductText(a, b, context)},
        {[](ComputeContext& c) { return EngineSqrtLine(400'000, 3, c); },
         EngineSqrtLine(400'000, 3, context)},
        {[](ComputeContext& c) { return EngineFactorialLine(150'000, c); },
         EngineFactorialLine(150'000, context)},
        {[](ComputeContext& c) { return ClassicalSqrtLine(3000, 3, c); },
         ClassicalSqrtLine(3000, 3, context)},
    };
    for (int i = 0; i < 12; ++i) {
        const std::chrono::microseconds delay(rng() % 40'000);
        for (const auto& [compute, line] : commands) {
            const std::string cancelled = RunCancelledAfter(compute, context, delay);
            EXPECT_TRUE(cancelled.empty() || cancelled == line) << "seed " << seed;
            // Whatever the cancel left behind, the next result is whole.
            ASSERT_EQ(compute(context), line) << "seed " << seed;
        }
    }
}

TEST(EngineProgress, RisesTowardsOneAndStopsShortOfIt) {
    for (const Command& compute :
         std::vector<Command>{[](ComputeContext& c) { return EngineSqrtLine(2'000'000, 2, c); },
                              [](ComputeContext& c) { return EngineFactorialLine(400'000, c); },
                              [](ComputeContext& c) { return ClassicalSqrtLine(2000, 2, c); },
                              [](ComputeContext& c) { return ClassicalFactorialLine(3000, c); }}) {
        ComputeContext context;
        std::vector<double> seen;
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done) {
                seen.push_back(context.Fraction());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        compute(context);
        done = true;
        watcher.join();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GT(context.Fraction(), 0.5);  // the estimate is near the work done
        EXPECT_LT(context.Fraction(), 1.0);
    }
}

}  // namespace
