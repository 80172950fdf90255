// Multiplication: every method against schoolbook on all-nines and random operands, and across threads.
#include "Multiply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ComputeContext.h"
#include "Convolution.h"
#include "CrtDigits.h"
#include "DecimalText.h"
#include "Karatsuba.h"
#include "MultiplyPlan.h"
#include "Ntt.h"
#include "NttKernels.h"
#include "Schoolbook.h"
#include "Thresholds.h"
#include "gmp_oracle.h"
#include "test_seed.h"

using namespace engine;

namespace {

using Method = void (*)(const Limb*, std::size_t, const Limb*, std::size_t, Limb*, ComputeContext&);

void Schoolbook(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, ComputeContext&) {
    SchoolbookMultiply(a, na, b, nb, r);
}

class MultiplyTest : public ::testing::Test {
protected:
    void SetUp() override { RecordProperty("seed", std::to_string(seed_)); }

    Limbs Random(std::size_t n) {
        Limbs a(n);
        for (Limb& limb : a) limb = static_cast<Limb>(rng_() % kBase);
        return a;
    }
    static Limbs Nines(std::size_t n) { return Limbs(n, kBase - 1); }

    Limbs Product(Method method, const Limbs& a, const Limbs& b) { return Product(method, a, b, context_); }
    // The product, into garbage the method must overwrite, with a canary limb past its end that it must not.
    static Limbs Product(Method method, const Limbs& a, const Limbs& b, ComputeContext& context) {
        Limbs r(a.size() + b.size() + 1, 12345);
        r.back() = kCanary;
        method(a.data(), a.size(), b.data(), b.size(), r.data(), context);
        EXPECT_EQ(r.back(), kCanary) << "written past the product of " << a.size() << " x " << b.size() << " limbs";
        r.pop_back();
        return r;
    }
    static constexpr Limb kCanary = 0xC0FFEE;
    void ExpectSame(Method method, const Limbs& a, const Limbs& b) {
        ASSERT_EQ(Product(method, a, b), Product(Schoolbook, a, b))
            << a.size() << " x " << b.size() << " limbs, seed " << seed_;
    }

    ComputeContext context_;
    const unsigned seed_ = TestSeed();
    std::mt19937 rng_{seed_};
};

TEST_F(MultiplyTest, SchoolbookAgainstMachineArithmetic) {
    for (int i = 0; i < 1000; ++i) {
        const Limb x = static_cast<Limb>(rng_() % kBase), y = static_cast<Limb>(rng_() % kBase);
        const std::uint64_t p = std::uint64_t{x} * y;
        EXPECT_EQ(Product(Schoolbook, {x}, {y}),
                  (Limbs{static_cast<Limb>(p % kBase), static_cast<Limb>(p / kBase)}));
    }
    // (B^n - 1)^2 = B^2n - 2·B^n + 1, with 40 rows to cross the delayed carries.
    const Limbs square = Product(Schoolbook, Nines(40), Nines(40));
    Limbs expected(80, kBase - 1);
    expected[0] = 1;
    std::fill(expected.begin() + 1, expected.begin() + 40, 0);
    expected[40] = kBase - 2;
    EXPECT_EQ(square, expected);
}

// A product carried at every step, in 128 bits: plainly right, for the schoolbook's delayed carries.
void CarriedAtEveryStep(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                        ComputeContext&) {
    std::fill(r, r + na + nb, 0);
    for (std::size_t i = 0; i < nb; ++i) {
        UInt128 carry = 0;
        for (std::size_t j = 0; j < na; ++j) {
            const UInt128 t = UInt128{a[j]} * b[i] + r[i + j] + carry;
            r[i + j] = static_cast<Limb>(t % kBase);
            carry = t / kBase;
        }
        r[i + na] = static_cast<Limb>(carry);
    }
}

// The columns' quotients go up every 16 rows, over the columns those rows reached: lengths on both sides
// of each such step, the columns on the stack and on the heap (past 256), at their largest (all nines).
TEST_F(MultiplyTest, SchoolbookMatchesAProductCarriedAtEveryStep) {
    const std::size_t lengths[] = {1, 2, 15, 16, 17, 31, 32, 33, 48, 95, 127, 128, 129, 200};
    for (const std::size_t na : lengths)
        for (const std::size_t nb : lengths)
            for (const bool nines : {true, false}) {
                const Limbs a = nines ? Nines(na) : Random(na), b = nines ? Nines(nb) : Random(nb);
                ASSERT_EQ(Product(Schoolbook, a, b), Product(CarriedAtEveryStep, a, b))
                    << na << " x " << nb << (nines ? " nines" : " random limbs") << ", seed " << seed_;
            }
}

TEST_F(MultiplyTest, DispatchMatchesSchoolbookForEveryLengthPair) {
    for (std::size_t na = 1; na <= 90; ++na)
        for (std::size_t nb = 1; nb <= 90; ++nb) {
            ExpectSame(Multiply, Nines(na), Nines(nb));
            ExpectSame(Multiply, Random(na), Random(nb));
        }
    for (std::size_t na = 91; na <= 400; na += 13)
        for (std::size_t nb = 1; nb <= na; nb += 29) {
            ExpectSame(Multiply, Nines(na), Nines(nb));
            ExpectSame(Multiply, Random(na), Random(nb));
        }
}

TEST_F(MultiplyTest, KaratsubaMatchesSchoolbook) {
    for (std::size_t na = 1; na <= 300; na += 7)
        for (std::size_t nb = 1; nb <= na; nb += 11) {
            ExpectSame(KaratsubaMultiply, Nines(na), Nines(nb));
            ExpectSame(KaratsubaMultiply, Random(na), Random(nb));
        }
}

TEST_F(MultiplyTest, TransformMatchesSchoolbook) {
    for (std::size_t na = 1; na <= 48; ++na)
        for (std::size_t nb = 1; nb <= 48; ++nb) {
            ExpectSame(NarrowNttMultiply, Nines(na), Nines(nb));
            ExpectSame(NarrowNttMultiply, Random(na), Random(nb));
        }
    for (const std::size_t n : {255, 256, 257, 1000, 2048, 3001}) {
        ExpectSame(NarrowNttMultiply, Nines(n), Nines(n));
        ExpectSame(NarrowNttMultiply, Random(n), Random(n / 3 + 1));
    }
}

// The wide transforms (values of two limbs modulo primes below 2^52), which take products past
// kNarrowMaxLength, at lengths a test affords: odd and even lengths (a half-filled top value),
// both transform forms, squares, and on one thread and with the plain loops.
TEST_F(MultiplyTest, WideTransformsMatchSchoolbook) {
    for (std::size_t na = 1; na <= 40; ++na)
        for (std::size_t nb = 1; nb <= 40; ++nb) {
            ExpectSame(WideNttMultiply, Nines(na), Nines(nb));
            ExpectSame(WideNttMultiply, Random(na), Random(nb));
        }
    for (const std::size_t n : {255, 256, 257, 1001, 4096, 5000}) {
        ExpectSame(WideNttMultiply, Nines(n), Nines(n));
        ExpectSame(WideNttMultiply, Random(n), Random(n / 3 + 1));
        for (const Limbs& a : {Nines(n), Random(n)}) {
            Limbs r(2 * n + 1, 12345);
            r.back() = kCanary;
            WideNttSquare(a.data(), n, r.data(), context_);
            EXPECT_EQ(r.back(), kCanary) << n << " limbs squared";
            r.pop_back();
            EXPECT_EQ(r, Product(Schoolbook, a, a)) << n << " limbs squared, seed " << seed_;
        }
    }
}

TEST_F(MultiplyTest, WideTransformsAgreeWithTheNarrowOnesEveryway) {
    ComputeContext one({.threads = 1}), plain({.vectorKernels = false});
    // Values 2^16, 3·2^15 (a third of a block and more) and 2^17 + a few: every pass kind.
    for (const std::size_t n : {std::size_t{1} << 16, std::size_t{3} << 15, (std::size_t{1} << 17) + 3}) {
        const Limbs a = Random(n), b = Random(n - 1);
        const Limbs narrow = Product(NarrowNttMultiply, a, b);
        EXPECT_EQ(Product(WideNttMultiply, a, b), narrow) << n << " limbs, seed " << seed_;
        EXPECT_EQ(Product(WideNttMultiply, a, b, one), narrow) << n << " limbs, seed " << seed_;
        EXPECT_EQ(Product(WideNttMultiply, a, b, plain), narrow) << n << " limbs, seed " << seed_;
    }
    const Limbs nines = Nines(1 << 17);
    EXPECT_EQ(Product(WideNttMultiply, nines, nines), Product(NttMultiply, nines, nines));
}

TEST_F(MultiplyTest, SquareMatchesMultiply) {
    for (const std::size_t n : {1, 2, 39, 40, 41, 300, 749, 750, 751, 5000}) {
        for (const Limbs& a : {Nines(n), Random(n)}) {
            Limbs r(2 * n + 1, 12345);
            r.back() = kCanary;
            NarrowNttSquare(a.data(), n, r.data(), context_);
            EXPECT_EQ(r.back(), kCanary) << n << " limbs squared";
            r.pop_back();
            EXPECT_EQ(r, Product(Schoolbook, a, a)) << n << " limbs, seed " << seed_;
            Limbs t = a;
            Trim(t);
            EXPECT_EQ(Square(t, context_), Multiply(t, Limbs(t), context_));
        }
    }
}

// x modulo kBase^n - 1, the limbs above n added back in, and kBase^n - 1 itself taken as zero.
Limbs Folded(Limbs x, std::size_t n) {
    while (x.size() > n) {
        Limbs high(x.begin() + static_cast<std::ptrdiff_t>(n), x.end());
        x.resize(n);
        Trim(x);
        Trim(high);
        x = Add(x, high);
    }
    x.resize(n, 0);
    if (std::all_of(x.begin(), x.end(), [](Limb limb) { return limb == kBase - 1; })) x.assign(n, 0);
    return x;
}

// The wrapped square against its definition: the cyclic convolution's coefficients, summed with carries.
TEST_F(MultiplyTest, WrappedSquareIsTheCyclicConvolution) {
    for (const std::size_t n : {4, 8, 64, 1024}) {
        for (const std::size_t na : {std::size_t{1}, n / 2, n / 2 + 1, n}) {
            for (const Limbs& a : {Nines(na), Random(na)}) {
                std::vector<UInt128> c(n, 0);
                for (std::size_t i = 0; i < na; ++i)
                    for (std::size_t j = 0; j < na; ++j) c[(i + j) % n] += static_cast<UInt128>(a[i]) * a[j];
                Limbs expected(n + 4);
                UInt128 carry = 0;
                for (std::size_t k = 0; k < n + 4; ++k) {
                    const UInt128 sum = (k < n ? c[k] : 0) + carry;
                    expected[k] = static_cast<Limb>(sum % kBase);
                    carry = sum / kBase;
                }
                Limbs r(n + 5, 12345);
                r.back() = kCanary;
                NarrowNttSquareWrapped(a.data(), na, n, r.data(), context_);
                EXPECT_EQ(r.back(), kCanary) << na << " limbs wrapped at " << n;
                r.pop_back();
                EXPECT_EQ(r, expected) << na << " limbs wrapped at " << n << ", seed " << seed_;
                // The wide transforms wrap values of two limbs: the same number modulo kBase^n - 1.
                r.assign(n + 5, 12345);
                r.back() = kCanary;
                WideNttSquareWrapped(a.data(), na, n, r.data(), context_);
                EXPECT_EQ(r.back(), kCanary) << na << " limbs wrapped wide at " << n;
                r.pop_back();
                EXPECT_EQ(Folded(r, n), Folded(expected, n))
                    << na << " limbs wrapped wide at " << n << ", seed " << seed_;
            }
        }
    }
}

// Long products, checked against Karatsuba (too slow for schoolbook), on one and on two threads.
TEST_F(MultiplyTest, LongProductsAreTheSameOnOneAndTwoThreads) {
    ComputeContext two({.threads = 2}), one({.threads = 1});
    for (const Method method : {NarrowNttMultiply, WideNttMultiply}) {
        for (const std::size_t n : {20'000, 70'000}) {
            const Limbs a = Random(n), b = Random(n - 777);
            const Limbs twoThreads = Product(method, a, b, two);
            const Limbs oneThread = Product(method, a, b, one);
            EXPECT_EQ(twoThreads, oneThread);
            if (n == 20'000) {
                EXPECT_EQ(oneThread, Product(KaratsubaMultiply, a, b)) << "seed " << seed_;
            }
        }
    }
    ExpectSame(NttMultiply, Nines(70'000), Nines(3));
}

// The product modulo a 61-bit prime, from the limbs: a check of long products independent of every method.
std::uint64_t Residue(const Limbs& a, std::uint64_t p) {
    std::uint64_t x = 0;
    for (std::size_t i = a.size(); i-- > 0;) x = static_cast<std::uint64_t>((UInt128{x} * kBase + a[i]) % p);
    return x;
}

// The dispatch at lengths on both sides of every switch between methods and transform lengths
// (2^k and 3·2^k), against GMP, on random operands and all nines.
TEST_F(MultiplyTest, DispatchMatchesGmpAroundEveryThreshold) {
    struct Lengths {
        std::size_t na, nb;
    };
    const std::size_t third = 3 * kNttBlock;  // the shortest transform of length 3·2^k
    const std::vector<Lengths> cases = {
        {kKaratsubaThreshold - 1, kKaratsubaThreshold - 1},
        {kKaratsubaThreshold, kKaratsubaThreshold},
        {kNttThreshold / 2, kNttThreshold / 2},
        {kNttThreshold / 2 + 1, kNttThreshold / 2},
        {kNarrowNttThreshold / 2, kNarrowNttThreshold / 2},  // where the narrow transforms take over
        {kNarrowNttThreshold / 2 + 1, kNarrowNttThreshold / 2},
        {kNarrowNttThreshold / 2 - 1, kNarrowNttThreshold / 2},
        {kNarrowNttThreshold / 2 - 1, kNarrowNttThreshold / 2 + 1},
        {4000, 999},
        {4000, 1000},  // slices from na >= 4·nb
        {third / 2, third / 2},
        {third / 2, third / 2 + 1},
        {third / 2 + 1, third / 2 + 1},
        {2 * kNttBlock, 2 * kNttBlock + 1},
        {third, third},
        {third + 1, third},
        {third + 1, third + 1},  // the wide transforms' first values past 3·2^k
        {kParallelNtt / 2, kParallelNtt / 2},
        {kParallelNtt / 2 + 5, kParallelNtt / 2 + 3},
    };
    for (const auto& [na, nb] : cases) {
        for (const bool nines : {false, true}) {
            const Limbs a = nines ? Nines(na) : Random(na), b = nines ? Nines(nb) : Random(nb);
            Limbs r = Product(Multiply, a, b);
            Trim(r);
            ASSERT_EQ(ToDecimal(r, context_), GmpProduct(ToDecimal(a, context_), ToDecimal(b, context_)))
                << na << " x " << nb << " limbs, seed " << seed_;
        }
    }
}

// The longest transforms a unit test affords (2^21 and 3·2^20 values), on one and two threads and
// with the plain loops, against residues modulo 61-bit primes.
TEST_F(MultiplyTest, LongestTransformsAgreeEverywayAndModuloPrimes) {
    ComputeContext one({.threads = 1}), plain({.vectorKernels = false});
    for (const std::size_t n : {std::size_t{1} << 20, std::size_t{3} << 19}) {
        const Limbs a = Random(n), b = Random(n - 1);
        const Limbs r = Product(NttMultiply, a, b);
        EXPECT_EQ(r, Product(NttMultiply, a, b, one)) << n;
        if (n == (std::size_t{1} << 20)) {
            EXPECT_EQ(r, Product(NttMultiply, a, b, plain)) << n;
        }
        for (const std::uint64_t p : {2305843009213693951ull, 2305843009213693921ull}) {
            EXPECT_EQ(Residue(r, p), static_cast<std::uint64_t>(UInt128{Residue(a, p)} * Residue(b, p) % p))
                << n << " limbs, seed " << seed_;
        }
    }
}

// A long product's carry pass goes on two threads, the upper half from a carry of zero, and the lower
// half's carry is added in after. a·(B^n - 1) = (a - 1)·B^n + (B^n - a) for a = 1 + c·B^t has t limbs of
// zeros from the middle up, which that carry reaches through (the upper half made them all B - 1);
// against one thread, whose pass is one. Each kind, whole and as a high product.
TEST_F(MultiplyTest, TheCarryOfTheLowerHalfRunsThroughTheUpperHalf) {
    ComputeContext two({.threads = 2}), one({.threads = 1});
    for (const std::size_t n : {std::size_t{1} << 19, std::size_t{3} << 18}) {
        Limbs a = Random(n);
        std::fill(a.begin(), a.begin() + 1000, 0);
        a[0] = 1;
        const Limbs b = Nines(n);
        for (const auto& [method, name] :
             {std::pair<Method, const char*>{NarrowNttMultiply, "narrow"}, {WideNttMultiply, "wide"}}) {
            const Limbs r = Product(method, a, b, two);
            ASSERT_TRUE(std::all_of(r.begin() + static_cast<std::ptrdiff_t>(n),
                                    r.begin() + static_cast<std::ptrdiff_t>(n + 1000),
                                    [](Limb l) { return l == 0; }))
                << n << " limbs, " << name << ", seed " << seed_;
            ASSERT_EQ(r, Product(method, a, b, one)) << n << " limbs, " << name << ", seed " << seed_;
        }
        ASSERT_EQ(MultiplyHigh(a, b, n - 3, two), MultiplyHigh(a, b, n - 3, one))
            << n << " limbs, seed " << seed_;
    }
}

TEST_F(MultiplyTest, HighHalfIsTheProductShiftedDown) {
    for (const auto& [na, nb, drop] :
         std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>{{40, 30, 0},
                                                                        {40, 30, 35},
                                                                        {40, 30, 70},
                                                                        {40, 30, 90},
                                                                        {3000, 2999, 3001},
                                                                        {30'000, 30'001, 29'000}}) {
        Limbs a = Random(na), b = Random(nb);
        a.back() = b.back() = 7;  // trimmed operands
        Limbs full = Multiply(a, b, context_);
        full.erase(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(std::min(drop, full.size())));
        EXPECT_EQ(MultiplyHigh(a, b, drop, context_), full) << na << " x " << nb << " >> " << drop;
        ComputeContext narrow({.vectorKernels = false});  // the narrow transforms' reconstruction
        EXPECT_EQ(MultiplyHigh(a, b, drop, narrow), full) << na << " x " << nb << " >> " << drop;
    }
}

// The high product in slices of b is the high product, or one less where the drop passes a slice's
// length (each slice's limbs below the drop's last limb are dropped): drops below, at and above a
// slice's length, slices that do not divide b, a drop past the product, and operands of all nines,
// whose dropped limbs carry the most.
TEST_F(MultiplyTest, HighProductInSlicesIsTheHighProductOrOneLess) {
    for (const bool nines : {false, true})
        for (const auto& [na, nb, drop, slices] :
             std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>>{
                 {40, 30, 0, 3},
                 {40, 30, 9, 3},
                 {40, 30, 10, 3},
                 {40, 30, 11, 3},
                 {40, 30, 45, 3},
                 {40, 31, 41, 4},
                 {40, 30, 70, 3},
                 {40, 30, 90, 3},
                 {30, 40, 35, 2},
                 {40, 5, 20, 3},
                 {3000, 3001, 3003, 3},
                 {3000, 3001, 3003, 5},
                 {30'000, 30'001, 30'003, 5}}) {
            Limbs a = Random(na), b = Random(nb);
            if (nines) {
                a.assign(na, kBase - 1);
                b.assign(nb, kBase - 1);
            } else {
                a.back() = b.back() = 7;  // trimmed operands
                b[nb / 2] = 0;            // a slice may start with zeros
            }
            const Limbs high = MultiplyHigh(a, b, drop, context_);
            const Limbs sliced = MultiplyHighInSlices(a, b, drop, slices, context_);
            const bool exact = drop <= (nb + slices - 1) / slices;
            const bool oneLess = !high.empty() && sliced == Sub(high, {1});
            EXPECT_TRUE(sliced == high || (!exact && oneLess))
                << na << " x " << nb << " >> " << drop << " in " << slices << " slices"
                << (nines ? ", all nines" : "") << ", seed " << seed_;
        }
}

// a² modulo B^w from the pieces' products, against the whole square cut to w limbs: w below, at and
// above a's length and twice it, pieces that do not divide w, and one piece.
TEST_F(MultiplyTest, LowSquareIsTheSquareModuloAPowerOfTheBase) {
    for (const auto& [n, w, pieces] :
         std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>{{1, 1, 1},
                                                                        {1, 3, 2},
                                                                        {20, 7, 3},
                                                                        {20, 20, 2},
                                                                        {20, 22, 5},
                                                                        {20, 41, 3},
                                                                        {20, 45, 4},
                                                                        {20, 22, 1},
                                                                        {300, 302, 5},
                                                                        {5000, 5002, 2},
                                                                        {30'000, 30'002, 5}}) {
        for (const Limbs& a : {Nines(n), Random(n)}) {
            Limbs square = Square(a, context_);
            square.resize(w, 0);
            EXPECT_EQ(LowSquare(a, w, pieces, context_), square)
                << n << " limbs modulo B^" << w << " in " << pieces << " pieces, seed " << seed_;
        }
    }
}

// The wrapped squares and products at the lengths the plan gives, 3·2^k as well as powers of two, by both
// kinds: the whole square or product folded modulo kBase^n - 1, as WrappedProduct folds it too; and
// every length the plan gives is at least what was asked for and one that the kind's primes take.
TEST_F(MultiplyTest, WrappedProductsAtThePlansLengthsAreTheFoldedProduct) {
    for (const std::size_t n : {std::size_t{3} << 13, std::size_t{1} << 15, std::size_t{3} << 14}) {
        for (const std::size_t na : {std::size_t{1}, n / 2 + 1, n - 1, n}) {
            const Limbs a = Random(na), b = Random(n - na / 2), square = Product(Multiply, a, a),
                        product = Product(Multiply, a, b);
            const std::string what = std::to_string(na) + " by " + std::to_string(b.size()) +
                                     " limbs wrapped at " + std::to_string(n) + ", seed " +
                                     std::to_string(seed_);
            Limbs r(n + 4);
            NarrowNttSquareWrapped(a.data(), na, n, r.data(), context_);
            EXPECT_EQ(Folded(r, n), Folded(square, n)) << what;
            NarrowNttMultiplyWrapped(a.data(), na, b.data(), b.size(), n, r.data(), context_);
            EXPECT_EQ(Folded(r, n), Folded(product, n)) << what;
            r.resize(2 * n + 4);
            WideNttSquareWrapped(a.data(), na, 2 * n, r.data(), context_);
            EXPECT_EQ(Folded(r, 2 * n), Folded(square, 2 * n)) << what << ", wide at twice";
            WideNttMultiplyWrapped(a.data(), na, b.data(), b.size(), 2 * n, r.data(), context_);
            EXPECT_EQ(Folded(r, 2 * n), Folded(product, 2 * n)) << what << ", wide at twice";
            // At the length the plan gives for this context's kind; the whole product less its folded
            // self is 0 modulo B^n - 1, however long the product.
            const std::size_t length = WrappedLength(n, TransformLoops::Of(context_));
            const Limbs folded = WrappedProduct(a.data(), na, b.data(), b.size(), length, context_);
            EXPECT_EQ(Folded(folded, length), Folded(product, length)) << what;
            const Signed zero = WrappedDifference(product.data(), product.size(), 0, folded, context_);
            EXPECT_TRUE(zero.magnitude.empty()) << what;
        }
    }
    for (const TransformLoops loops :
         {TransformLoops{false, false}, TransformLoops{true, false}, TransformLoops{true, true},
          TransformLoops{true, true, true}})
        for (std::size_t atLeast = 1; atLeast <= kNttMaxLength; atLeast = atLeast * 3 / 2 + 1) {
            const std::size_t n = WrappedLength(atLeast, loops);
            EXPECT_GE(n, atLeast);
            if (TransformKindFor(n, loops) == TransformKind::kNarrow) {
                const PrimeSet& set = std::has_single_bit(n) ? kPowerOfTwoPrimes : kThreePowerPrimes;
                EXPECT_TRUE(IsTransformLength(n, set.m1) && IsTransformLength(n, set.m3)) << atLeast;
            } else {
                EXPECT_TRUE(n % 2 == 0 && IsTransformLength(n / 2, kWidePrimes.m1)) << atLeast;
            }
        }
}

// A factor's kept transforms, by both kinds, at 3·2^k and 2^k: each wrapped product is NttMultiplyWrapped's,
// and each whole one up to the longest that fits unwrapped is the product itself, every drop at its ends
// and between, several products by the same transforms one after the other, with other products between
// them that take the arena.
TEST_F(MultiplyTest, KeptTransformsGiveTheProductsTheFactorWouldAlone) {
    for (const TransformKind kind : {TransformKind::kNarrow, TransformKind::kWide})
        for (const std::size_t values : {std::size_t{3} << 13, std::size_t{1} << 14}) {
            const bool wide = kind == TransformKind::kWide;
            const std::size_t n = wide ? 2 * values : values;
            for (const std::size_t nb : {std::size_t{1}, n / 3, n / 2 + 1, n}) {
                const Limbs b = Random(nb);
                const KeptTransforms kept(b.data(), nb, n, kind, context_);
                const std::string what = std::to_string(nb) + " limbs kept at " + std::to_string(n) +
                                         (wide ? " wide" : " narrow") + ", seed " + std::to_string(seed_);
                for (const std::size_t na : {std::size_t{1}, n / 2, n - 1, n}) {
                    const Limbs a = nb % 2 ? Nines(na) : Random(na);
                    Limbs r(n + 4), alone(n + 4);
                    kept.MultiplyWrapped(a.data(), na, r.data(), context_);
                    Multiply(a, b, context_);  // takes the arena between
                    (wide ? WideNttMultiplyWrapped : NarrowNttMultiplyWrapped)(a.data(), na, b.data(), nb, n,
                                                                               alone.data(), context_);
                    EXPECT_EQ(Folded(r, n), Folded(alone, n)) << na << " by " << what;
                }
                // The longest a that fits, and one shorter.
                std::size_t longest = n;
                while (longest > 0 && !kept.Fits(longest)) --longest;
                ASSERT_EQ(longest, std::min(n, n + 1 - nb)) << what;  // a·b of at most n + 1 limbs
                for (const std::size_t na : {longest, longest > 2 ? longest - 2 : longest}) {
                    if (na == 0) continue;
                    const Limbs a = Random(na), whole = Product(Multiply, a, b);
                    for (const std::size_t drop :
                         {std::size_t{0}, std::size_t{1}, (na + nb) / 2, na + nb - 1}) {
                        Limbs high = MultiplyHigh(a, kept, drop, context_),
                              expected(whole.begin() + drop, whole.end());
                        Trim(expected);
                        EXPECT_EQ(high, expected) << na << " by " << what << ", drop " << drop;
                    }
                }
            }
        }
}

// A product of 2×2 matrices by transforms, by both kinds, is the sums of the eight products: entries of
// unequal lengths, empty ones (a zero, as a reduction's first steps leave), all nines (the sums' carries
// into their last limb), with a canary past each entry.
TEST_F(MultiplyTest, MatrixProductByTransformsIsTheSumsOfProducts) {
    const std::vector<std::array<std::size_t, 8>> sizes = {
        {700, 650, 651, 700, 700, 700, 700, 700},  {1, 700, 0, 699, 300, 1, 700, 0},
        {2000, 1999, 1, 2000, 1000, 999, 1000, 1}, {0, 0, 0, 5000, 3000, 3000, 3000, 3000},
    };
    for (const TransformKind kind : {TransformKind::kNarrow, TransformKind::kWide})
        for (const auto& size : sizes)
            for (const bool nines : {false, true}) {
                Limbs entries[8];
                for (std::size_t e = 0; e < 8; ++e) {
                    entries[e] = nines ? Nines(size[e]) : Random(size[e]);
                    if (!nines && !entries[e].empty() && entries[e].back() == 0) entries[e].back() = 1;
                }
                LimbSpan x[4], y[4];
                for (std::size_t e = 0; e < 4; ++e) {
                    x[e] = {entries[e].data(), entries[e].size()};
                    y[e] = {entries[4 + e].data(), entries[4 + e].size()};
                }
                std::size_t length = 1;
                for (std::size_t e = 0; e < 4; ++e)
                    for (std::size_t k = 0; k < 2; ++k)
                        if (x[2 * (e / 2) + k].size > 0 && y[2 * k + e % 2].size > 0)
                            length = std::max(length, x[2 * (e / 2) + k].size + y[2 * k + e % 2].size - 1);
                Limbs r[4];
                Limb* to[4];
                for (std::size_t e = 0; e < 4; ++e) {
                    r[e].assign(length + 3, 12345);
                    r[e].back() = kCanary;
                    to[e] = r[e].data();
                }
                NttMatrixProduct(x, y, length, to, kind, context_);
                for (std::size_t e = 0; e < 4; ++e) {
                    const std::string what = std::string(kind == TransformKind::kWide ? "wide" : "narrow") +
                                             ", entry " + std::to_string(e) + ", sizes " +
                                             std::to_string(size[0]) + "..., seed " + std::to_string(seed_);
                    EXPECT_EQ(r[e].back(), kCanary) << what;
                    r[e].pop_back();
                    Limbs expected(length + 2, 0);
                    for (std::size_t k = 0; k < 2; ++k) {
                        const Limbs &u = entries[2 * (e / 2) + k], &v = entries[4 + 2 * k + e % 2];
                        if (u.empty() || v.empty()) continue;
                        const Limbs p = Product(Schoolbook, u, v);
                        ASSERT_EQ(AddCarry(expected.data() + p.size(), expected.size() - p.size(),
                                           AddN(expected.data(), expected.data(), p.data(), p.size())),
                                  0u);
                    }
                    EXPECT_EQ(r[e], expected) << what;
                }
            }
}

// t - s modulo B^n - 1 read as a signed number: each sign, zero written either way (0 and B^n - 1; its
// sign is either), differences that borrow past the top, and a t longer than s folded in; then a
// shifted t.
TEST_F(MultiplyTest, WrappedDifferencesReadTheirSign) {
    constexpr Limb kTop = kBase - 1;
    struct Case {
        Limbs t, s;
        bool negative;
        Limbs magnitude;
    };
    for (const Case& c : std::vector<Case>{
             {{5, 0, 0}, {3, 0, 0}, false, {2}},
             {{3, 0, 0}, {5, 0, 0}, true, {2}},
             {{7, 1, 0}, {7, 1, 0}, false, {}},
             {{kTop, kTop, kTop}, {0, 0, 0}, true, {}},  // B^3 - 1 is 0 too
             {{1, 0, 0}, {kTop, kTop, kTop}, false, {1}},
             {{0, 0, 0}, {0, 0, 1}, true, {0, 0, 1}},
             {{0, 0, 1}, {1, 0, 0}, false, {kTop, kTop}},
             {{2, 0, 0}, {0, 0, kBase / 2}, true, {kTop - 1, kTop, kBase / 2 - 1}},  // 2 - B^3/2, borrowing
             {{4, 0, 0, 3}, {7, 0, 0}, false, {}},                                   // 4 + 3·B^3 ≡ 7
             {{0, 0, 0, 0, kTop}, {0, kTop, 0}, false, {}},                          // kTop·B^4 ≡ kTop·B
         }) {
        const Signed d = WrappedDifference(c.t.data(), c.t.size(), 0, c.s, context_);
        if (!c.magnitude.empty()) {
            EXPECT_EQ(d.negative, c.negative) << c.t[0] << " - " << c.s[0];
        }
        EXPECT_EQ(d.magnitude, c.magnitude) << c.t[0] << " - " << c.s[0];
    }
    const Limb t[2] = {3, 1};  // (3 + B)·B^4 ≡ 3·B + B^2 modulo B^3 - 1
    const Signed d = WrappedDifference(t, 2, 4, {0, 1, 1}, context_);
    EXPECT_FALSE(d.negative);
    EXPECT_EQ(d.magnitude, (Limbs{0, 2}));
}

// A transform's product keeps its first prime's residues in its own result's memory, as far as the
// carry pass allows: each kind, high products dropping limbs of either parity, results at an address
// 8-aligned or not (the wide ones read it in 64-bit words), on products of one or two values' parity
// and at the ends (nothing dropped, all but one limb, all); the limbs around the result stay as they were.
TEST_F(MultiplyTest, HighProductsWriteTheirResultOverTheFirstResidues) {
    constexpr Limb kGuard = 123456789;
    for (const TransformKind kind : {TransformKind::kNarrow, TransformKind::kWide})
        for (const auto& [na, nb] :
             std::vector<std::pair<std::size_t, std::size_t>>{{700, 650}, {700, 651}, {3000, 2000}}) {
            const Limbs a = Random(na), b = Random(nb);
            const Limbs full = Product(Schoolbook, a, b);  // na + nb limbs, untrimmed
            const std::size_t length = na + nb;
            for (const std::size_t drop : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                           nb - 1, nb, nb + 1, length - 2, length - 1, length})
                for (const std::size_t offset : {0, 1}) {
                    ComputeContext context;
                    Limbs buffer(offset + length - drop + 2, kGuard);
                    Limb* r = buffer.data() + offset + 1;
                    (kind == TransformKind::kWide ? WideNttMultiplyHigh : NarrowNttMultiplyHigh)(
                        a.data(), na, b.data(), nb, drop, r, context);
                    const std::string what = std::to_string(na) + " x " + std::to_string(nb) + " >> " +
                                             std::to_string(drop) + ", offset " + std::to_string(offset) +
                                             (kind == TransformKind::kWide ? ", wide" : ", narrow") +
                                             ", seed " + std::to_string(seed_);
                    ASSERT_TRUE(
                        std::equal(r, r + (length - drop), full.begin() + static_cast<std::ptrdiff_t>(drop)))
                        << what;
                    ASSERT_EQ(r[-1], kGuard) << what;
                    ASSERT_EQ(r[length - drop], kGuard) << what;
                }
        }
}

// The vector loops (where the processor has them) against the plain ones, every length of both
// forms, both directions, for every prime of both kinds; and the inverse brings the values back times n.
template <class M>
void ExpectVectorTransformsMatchPlain(const M& m, ComputeContext& vector, std::mt19937& rng, unsigned seed) {
    using Word = typename M::Word;
    ComputeContext plainLoops({.vectorKernels = false});
    std::vector<std::size_t> lengths;
    for (std::size_t n = 2; n <= (std::size_t{1} << 17); n *= 2) lengths.push_back(n);
    for (std::size_t n = 3 * kNttBlock; n <= 3 * (std::size_t{1} << 16); n *= 2) lengths.push_back(n);
    for (const std::size_t n : lengths) {
        if (!IsTransformLength(n, m)) continue;
        std::vector<Word> x(n);
        for (Word& v : x)
            v = rng() % 4 == 0 ? m.p - 1 - rng() % 2
                               : static_cast<Word>((std::uint64_t{rng()} << 32 | rng()) % m.p);
        std::vector<Word> plain = x, vectorLoops = x;
        ForwardNtt(plain.data(), n, m, plainLoops);
        ForwardNtt(vectorLoops.data(), n, m, vector);
        ASSERT_EQ(plain, vectorLoops) << "forward, n " << n << ", p " << m.p << ", seed " << seed;
        InverseNtt(plain.data(), n, m, plainLoops);
        InverseNtt(vectorLoops.data(), n, m, vector);
        ASSERT_EQ(plain, vectorLoops) << "inverse, n " << n << ", p " << m.p << ", seed " << seed;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(plain[i], static_cast<Word>(UInt128{x[i]} * n % m.p)) << "n " << n << ", p " << m.p;
    }
}

TEST_F(MultiplyTest, VectorTransformsMatchPlainTransforms) {
    for (const PrimeSet& primes : {kPowerOfTwoPrimes, kThreePowerPrimes})
        for (const Modulus& m : {primes.m1, primes.m2, primes.m3})
            ExpectVectorTransformsMatchPlain(m, context_, rng_, seed_);
    // Each wide vector table the processor has, AVX2's too where AVX-512's is the context's.
    for (const WideNttKernels* wide : {Avx512WideNttKernels(), Avx2WideNttKernels()}) {
        if (wide == nullptr) continue;
        ComputeContext context({.wideKernels = wide});
        for (const WideModulus& m : {kWidePrimes.m1, kWidePrimes.m2, kWidePrimes.m3})
            ExpectVectorTransformsMatchPlain(m, context, rng_, seed_);
    }
}

// The loops that the transforms above leave aside (Garner's reconstruction, an operand's load) or take only
// in whole pieces (pointwise products and scaling), at counts with and without a ragged end, on values 0, p - 1, p - 2 and
// random: the vector loops give the plain ones' words, for both kinds of prime and every set. Garner's with
// factors of one (in Montgomery form) too, where those values make its intermediates of one prime reach past
// the next prime.
template <class M>
void ExpectVectorLoopsMatchPlain(const NttKernelsOf<M>& plain, const NttKernelsOf<M>& vector,
                                 const PrimeSetOf<M>& primes, std::mt19937& rng, unsigned seed) {
    using Word = typename M::Word;
    const auto random = [&](const M& m) -> Word {
        const Word edges[] = {0, m.p - 1, m.p - 2};
        return rng() % 4 == 0 ? edges[rng() % 3]
                              : static_cast<Word>((std::uint64_t{rng()} << 32 | rng()) % m.p);
    };
    const auto values = [&](const M& m, std::size_t n) {
        std::vector<Word> x(n);
        for (Word& v : x) v = random(m);
        return x;
    };
    const Word one1 = primes.m1.ToMontgomery(1), one2 = primes.m2.ToMontgomery(1),
               one3 = primes.m3.ToMontgomery(1);
    for (const std::size_t n : {0, 1, 7, 8, 9, 16, 23, 1000}) {
        for (const M& m : {primes.m1, primes.m2, primes.m3}) {
            const std::vector<Word> x = values(m, n), y = values(m, n);
            std::vector<Word> a = x, b = x;
            plain.pointwise(a.data(), y.data(), n, m);
            vector.pointwise(b.data(), y.data(), n, m);
            EXPECT_EQ(a, b) << "pointwise, n " << n << ", p " << m.p << ", seed " << seed;
            const std::vector<Word> u = values(m, n), w = values(m, n);
            std::vector<Word> sumPlain(n), sumVector(n);
            plain.pointwiseSum(sumPlain.data(), x.data(), y.data(), u.data(), w.data(), n, m);
            vector.pointwiseSum(sumVector.data(), x.data(), y.data(), u.data(), w.data(), n, m);
            EXPECT_EQ(sumPlain, sumVector) << "pointwise sum, n " << n << ", p " << m.p << ", seed " << seed;
            std::vector<Word> inPlace = u;  // r may be u
            vector.pointwiseSum(inPlace.data(), x.data(), y.data(), inPlace.data(), w.data(), n, m);
            EXPECT_EQ(inPlace, sumPlain) << "pointwise sum into u, n " << n << ", seed " << seed;
            const Word c = random(m);
            plain.scale(a.data(), x.data(), n, c, m);
            vector.scale(b.data(), x.data(), n, c, m);
            EXPECT_EQ(a, b) << "scale, n " << n << ", p " << m.p << ", seed " << seed;
            // An operand's limbs, 0, 999,999,999 and random, loaded: the plain loop's words, which are
            // the value times R^-1 (Reduce).
            std::vector<Limb> limbs(M::kLimbsPerValue * n);
            for (Limb& limb : limbs) limb = rng() % 3 == 0 ? (rng() % 2 ? 0 : kBase - 1) : rng() % kBase;
            plain.load(a.data(), limbs.data(), n, m);
            vector.load(b.data(), limbs.data(), n, m);
            EXPECT_EQ(a, b) << "load, n " << n << ", p " << m.p << ", seed " << seed;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t v = M::kLimbsPerValue == 1
                                            ? limbs[i]
                                            : limbs[2 * i] + std::uint64_t{limbs[2 * i + 1]} * kBase;
                ASSERT_EQ(a[i], m.Reduce(v)) << "load, value " << v << ", p " << m.p;
            }
        }
        // The digits of c = y1 + p1·y2 + p1·p2·y3 from its mixed-radix digits (at their largest, 0 and
        // random; narrow, c below 10^27): the plain loop's words, and c modulo each prime is the one the
        // mixed-radix digits give.
        {
            const M &m1 = primes.m1, &m2 = primes.m2, &m3 = primes.m3;
            const GarnerFactorsOf<M> f{&primes, 0, 0, 0, 0, 0, 0, RadixDigitsOf(primes)};
            const UInt128 e27 = UInt128{kBase} * kBase * kBase;
            const std::uint64_t narrowTop = static_cast<std::uint64_t>(e27 / (UInt128{m1.p} * m2.p)) - 1;
            std::vector<Word> y1(n), y2(n), y3(n);
            for (std::size_t i = 0; i < n; ++i) {
                y1[i] = random(m1);
                y2[i] = random(m2);
                y3[i] = M::kLimbsPerValue == 1 ? static_cast<Word>(rng() % (narrowTop + 1)) : random(m3);
                if (i % 5 == 0) y3[i] = M::kLimbsPerValue == 1 ? static_cast<Word>(narrowTop) : m3.p - 1;
            }
            std::vector<Word> a1 = y1, a2 = y2, a3 = y3, b1 = y1, b2 = y2, b3 = y3;
            plain.digits(a1.data(), a2.data(), a3.data(), n, f);
            vector.digits(b1.data(), b2.data(), b3.data(), n, f);
            EXPECT_EQ(std::tie(a1, a2, a3), std::tie(b1, b2, b3))
                << "digits, n " << n << ", p1 " << m1.p << ", seed " << seed;
            for (std::size_t i = 0; i < n; ++i) {
                std::vector<std::uint64_t> digits;
                for (const Word w : {a1[i], a2[i], a3[i]}) {
                    digits.push_back(M::kLimbsPerValue == 1 ? w : w & 0xFFFF'FFFF);
                    if (M::kLimbsPerValue == 2) digits.push_back(w >> 32);
                }
                for (const auto& [p, expected] :
                     {std::pair{m1.p, UInt128{y1[i]} % m1.p},
                      std::pair{m2.p, (y1[i] + UInt128{m1.p} * y2[i]) % m2.p},
                      std::pair{m3.p, (y1[i] + UInt128{m1.p} * y2[i] + UInt128{m1.p} * m2.p % m3.p * y3[i]) % m3.p}}) {
                    UInt128 c = 0;  // Σ d_k·10^(9k) mod p, by Horner's rule from the top digit
                    for (std::size_t k = digits.size(); k-- > 0;) {
                        ASSERT_LT(digits[k], kBase);
                        c = (c * kBase + digits[k]) % p;
                    }
                    ASSERT_EQ(c, expected) << "digits of coefficient " << i << " modulo " << p << ", seed " << seed;
                }
            }
        }
        for (const GarnerFactorsOf<M>& f :
             {GarnerFactorsOf<M>{&primes,
                                 random(primes.m1),
                                 random(primes.m2),
                                 random(primes.m3),
                                 random(primes.m2),
                                 random(primes.m3),
                                 random(primes.m3),
                                 {}},
              GarnerFactorsOf<M>{&primes, one1, one2, one3, one2, one3, one3, {}}}) {
            std::vector<Word> a1 = values(primes.m1, n), a2 = values(primes.m2, n), a3 = values(primes.m3, n);
            std::vector<Word> b1 = a1, b2 = a2, b3 = a3;
            plain.garner(a1.data(), a2.data(), a3.data(), n, f);
            vector.garner(b1.data(), b2.data(), b3.data(), n, f);
            EXPECT_EQ(std::tie(a1, a2, a3), std::tie(b1, b2, b3))
                << "garner, n " << n << ", p1 " << primes.m1.p << ", seed " << seed;
        }
    }
}

TEST_F(MultiplyTest, VectorLoopsMatchPlainLoops) {
    for (const PrimeSet& primes : {kPowerOfTwoPrimes, kThreePowerPrimes})
        ExpectVectorLoopsMatchPlain(PlainNttKernels(), context_.Kernels(), primes, rng_, seed_);
    ExpectVectorLoopsMatchPlain(PlainWideNttKernels(), context_.WideKernels(), kWidePrimes, rng_, seed_);
    // Both wide vector tables where the processor has them, the one the context does not run too.
    for (const WideNttKernels* wide : {Avx512WideNttKernels(), Avx2WideNttKernels()})
        if (wide != nullptr) ExpectVectorLoopsMatchPlain(PlainWideNttKernels(), *wide, kWidePrimes, rng_, seed_);
    // The wide AVX2 loops round toward -inf while they run, and give the rounding back as they found it.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    if (const WideNttKernels* wide = Avx2WideNttKernels()) {
        std::fesetround(FE_UPWARD);
        std::vector<std::uint64_t> x(64, 12345), y(64, kWidePrimes.m1.p - 1);
        wide->pointwise(x.data(), y.data(), x.size(), kWidePrimes.m1);
        EXPECT_EQ(std::fegetround(), FE_UPWARD);
        std::fesetround(FE_TONEAREST);
        std::vector<std::uint64_t> expected(64, 12345);
        PlainWideNttKernels().pointwise(expected.data(), y.data(), expected.size(), kWidePrimes.m1);
        EXPECT_EQ(x, expected);
    }
}

#if defined(__x86_64__)
// Where the processor has the instructions the vector loops are there (a build that lost them would
// test the plain loops against themselves above).
TEST(NttKernels, VectorLoopsWhereTheProcessorHasThem) {
    EXPECT_EQ(Avx2NttKernels() != nullptr, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(Avx512WideNttKernels() != nullptr,
              __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512ifma") != 0 &&
                  __builtin_cpu_supports("avx512dq") != 0);
    EXPECT_EQ(Avx2WideNttKernels() != nullptr,
              __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0);
}
#endif

// The arena comes from the context's ArenaMemory, grows there and goes back to it, every byte.
namespace counted {
std::size_t live = 0, calls = 0;
void* Allocate(std::size_t bytes) {
    live += bytes;
    ++calls;
    return ::operator new(bytes);
}
void Release(void* p, std::size_t bytes) {
    live -= bytes;
    ::operator delete(p);
}
const ArenaMemory kMemory{Allocate, Release};
}  // namespace counted

TEST_F(MultiplyTest, TheArenaComesFromTheContextsMemory) {
    {
        ComputeContext context({.arenaMemory = &counted::kMemory});
        for (const std::size_t n : {1000, 30'000, 2000}) {
            const Limbs a = Random(n), b = Random(n);
            EXPECT_EQ(Product(NttMultiply, a, b, context), Product(KaratsubaMultiply, a, b));
        }
        EXPECT_EQ(counted::calls, 2u);  // grown once, then reused for the shorter product
        EXPECT_GT(counted::live, 0u);
        context.ReleaseScratch();
        EXPECT_EQ(counted::live, 0u);
        Product(NttMultiply, Random(1000), Random(1000), context);
    }
    EXPECT_EQ(counted::live, 0u);  // the context gave it back when it went
}

// The plan's scratch is what the product takes: the arena a fresh context grows is the plan's, for
// products by either kind of transform and by Multiply, and TransformScratchWords is a default context's.
TEST_F(MultiplyTest, ThePlansScratchIsWhatTheProductUses) {
    for (const bool vectorKernels : {true, false}) {
        for (const auto& [na, nb] :
             std::vector<std::pair<std::size_t, std::size_t>>{{300, 300},
                                                              {1000, 999},
                                                              {3 * kNttBlock / 2 + 1, 3 * kNttBlock / 2},
                                                              {6000, 1300},
                                                              {60'000, 1300},
                                                              {40'000, 1}}) {
            const Limbs a = Random(na), b = Random(nb);
            ComputeContext context({.vectorKernels = vectorKernels, .arenaMemory = &counted::kMemory});
            const MultiplyPlan plan = PlanMultiply(na, nb, false, TransformLoops::Of(context));
            Product(Multiply, a, b, context);
            const std::size_t expected =
                plan.method == MultiplyMethod::kTransform || plan.method == MultiplyMethod::kSlicedTransform
                    ? 4 * plan.transform.scratchWords
                    : 0;
            EXPECT_EQ(counted::live, expected) << na << " x " << nb << ", vector loops " << vectorKernels;
            context.ReleaseScratch();
            for (const TransformKind kind : {TransformKind::kNarrow, TransformKind::kWide}) {
                Product(kind == TransformKind::kNarrow ? NarrowNttMultiply : WideNttMultiply, a, b, context);
                EXPECT_EQ(counted::live, 4 * PlanTransform(na + nb - 1, false, kind).scratchWords)
                    << na << " x " << nb;
                context.ReleaseScratch();
            }
        }
    }
    ComputeContext here;
    for (const std::size_t length : {std::size_t{600}, std::size_t{100'000}, kNarrowMaxLength, kNttMaxLength})
        EXPECT_EQ(
            TransformScratchWords(length, false),
            PlanTransform(length, false, TransformKindFor(length, TransformLoops::Of(here))).scratchWords);
}

// A much longer operand goes in slices sharing the shorter one's transforms: the product is the one
// transform's where the plan starts or stops slicing and at slice boundaries (the last slice one limb, a
// whole slice, one limb short), with all nines, by the narrow transforms (plain loops) and the kind the
// vector loops take.
TEST_F(MultiplyTest, SlicesSharingTheShortTransformsMatchOneTransform) {
    for (const bool vectorKernels : {true, false}) {
        ComputeContext context({.vectorKernels = vectorKernels});
        const TransformLoops loops = TransformLoops::Of(context);
        const auto Sliced = [&](std::size_t na, std::size_t nb) {
            return PlanMultiply(na, nb, false, loops).method == MultiplyMethod::kSlicedTransform;
        };
        for (const std::size_t nb : {std::size_t{kKaratsubaThreshold + 4}, std::size_t{kNttThreshold / 2},
                                     std::size_t{1001}, std::size_t{4096}}) {
            std::vector<std::size_t> lengths;
            for (std::size_t na = nb; na <= 40 * nb && lengths.size() < 24; ++na) {
                if (!Sliced(na, nb)) continue;
                const std::size_t slice = PlanMultiply(na, nb, false, loops).slice, last = na % slice;
                if (!Sliced(na - 1, nb) || !Sliced(na + 1, nb) || last <= 1 || last + 1 == slice)
                    lengths.push_back(na);
            }
            ASSERT_GE(lengths.size(), 6u) << nb << " limbs, vector loops " << vectorKernels;
            for (const std::size_t na : lengths)
                for (const bool nines : {false, true}) {
                    const Limbs a = nines ? Nines(na) : Random(na), b = nines ? Nines(nb) : Random(nb);
                    ASSERT_EQ(Product(Multiply, a, b, context), Product(NttMultiply, a, b, context))
                        << na << " x " << nb << " limbs, vector loops " << vectorKernels << ", seed " << seed_;
                }
        }
    }
}

// Every plan's product is schoolbook's: for each method the plan takes under plain and vector loops, the
// products at the first lengths that take it and around them. (Karatsuba over transforms begins past
// kNarrowMaxLength, beyond a unit test.)
TEST_F(MultiplyTest, EveryPlansProductMatchesSchoolbook) {
    for (const bool vectorKernels : {true, false}) {
        ComputeContext context({.vectorKernels = vectorKernels});
        std::vector<MultiplyMethod> seen;
        for (std::size_t nb = 1; nb <= 700; nb += nb < 100 ? 7 : 61)
            for (const std::size_t na : {nb, nb + 1, 2 * nb + 3, 4 * nb - 1, 4 * nb, 5 * nb + 7}) {
                const MultiplyPlan plan = PlanMultiply(na, nb, false, TransformLoops::Of(context));
                if (std::find(seen.begin(), seen.end(), plan.method) == seen.end())
                    seen.push_back(plan.method);
                const Limbs a = Random(na), b = Random(nb);
                ASSERT_EQ(Product(Multiply, a, b, context), Product(Schoolbook, a, b))
                    << na << " x " << nb << " limbs, method " << static_cast<int>(plan.method) << ", seed "
                    << seed_;
            }
        EXPECT_EQ(seen.size(), 5u) << "schoolbook, Karatsuba, slices, a transform, and one wrapped";
    }
}

// A product a little past a transform length goes wrapped at that length, its lowest limbs by a product
// of their own (kWrappedAndLow): every excess near where the plan takes it and stops, balanced and with
// a at the wrapped length, products, high products and squares, of random limbs, nines, powers of the
// base, and nines by 1 + B^m, whose product is all nines (its wrapped product B^n - 1 or 0), against
// schoolbook.
TEST_F(MultiplyTest, WrappedAndLowMatchesSchoolbookPastEachLength) {
    const TransformLoops loops = TransformLoops::Of(context_);
    std::size_t taken = 0, notTaken = 0;
    for (const std::size_t n : {std::size_t{512}, std::size_t{768}, std::size_t{2048}, std::size_t{3072}})
        for (std::size_t h = 1; h <= n / 6; h += h < 12 ? 1 : 7)
            for (const std::size_t na : {(n + h + 1) / 2, n}) {
                const std::size_t nb = n + h - na;
                const MultiplyPlan plan = PlanMultiply(na, nb, false, loops);
                (plan.method == MultiplyMethod::kWrappedAndLow ? taken : notTaken) += 1;
                Limbs a = Random(na), b = Random(nb), powerA(na, 0), powerB(nb, 0);
                powerA.back() = powerB.back() = 1;
                ExpectSame(Multiply, a, b);
                ExpectSame(Multiply, Nines(na), Nines(nb));
                for (const std::size_t drop :
                     {h, n / 2, n + 1}) {  // a high product makes its lower limbs too
                    Limbs full = Product(Schoolbook, a, b);
                    full.erase(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(drop));
                    Trim(full);
                    ASSERT_EQ(MultiplyHigh(a, b, drop, context_), full)
                        << na << " x " << nb << " >> " << drop << ", seed " << seed_;
                }
                ExpectSame(Multiply, powerA, powerB);
                if (na == nb) {
                    ExpectSame(Multiply, a, a);
                    ExpectSame(Multiply, powerA, powerA);
                }
                if ((n + h) % 2 == 1) {
                    const std::size_t m = (n + h - 1) / 2;
                    Limbs repunit(m + 1, 0);
                    repunit.front() = repunit.back() = 1;
                    ExpectSame(Multiply, Nines(m), repunit);
                }
            }
    EXPECT_GT(taken, 0u);
    EXPECT_GT(notTaken, 0u);
}

// x modulo (B^n - 1)·B^low as n + low limbs: its lowest low limbs, then the rest folded modulo B^n - 1.
Limbs ModuloWrappedAndLow(Limbs x, const WrappedModulus& m) {
    x.resize(std::max(x.size(), m.low), 0);
    Limbs r(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(m.low));
    const Limbs rest = Folded(Limbs(x.begin() + static_cast<std::ptrdiff_t>(m.low), x.end()), m.n);
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
}

// Products modulo (B^n - 1)·B^low, against the whole product reduced so: operands shorter than n and
// longer (folded first, or a square's operand folded in its own memory), squares, nines. Then differences
// t·B^shift - s read back from s = (t·B^shift - e) reduced, for e of each sign: zero, one, B^low and B^low ±
// 1 (low limbs zero or not), and a quarter of the modulus; t a word shifted past low, and t a long number
// unshifted, as the divisions take them.
TEST_F(MultiplyTest, WrappedAndLowModuliGiveProductsAndDifferences) {
    const TransformLoops loops = TransformLoops::Of(context_);
    std::size_t tried = 0;
    for (const std::size_t atLeast :
         {std::size_t{1024 + 5}, std::size_t{2048 + 40}, std::size_t{3072 + 300}}) {
        const WrappedModulus m = WrappedModulusFor(atLeast, false, loops);
        if (m.low == 0) continue;
        ++tried;
        ASSERT_GE(m.n + m.low, atLeast);
        const std::string at = "modulo (B^" + std::to_string(m.n) + " - 1)·B^" + std::to_string(m.low) +
                               ", seed " + std::to_string(seed_);
        for (const auto& [na, nb] : std::vector<std::pair<std::size_t, std::size_t>>{
                 {m.low / 2, 3}, {m.n, m.n / 2}, {m.n + m.low, m.n / 2 + 1}, {2 * m.n + 7, m.n + 3}}) {
            const Limbs a = Random(na), b = Random(nb);
            EXPECT_EQ(WrappedAndLowProduct(a.data(), na, b.data(), nb, m, context_),
                      ModuloWrappedAndLow(Product(Schoolbook, a, b), m))
                << na << " x " << nb << " " << at;
            EXPECT_EQ(WrappedAndLowProduct(a.data(), na, nullptr, 0, m, context_),
                      ModuloWrappedAndLow(Product(Schoolbook, a, a), m))
                << na << " squared " << at;
            EXPECT_EQ(WrappedAndLowSquare(a, m, context_), ModuloWrappedAndLow(Product(Schoolbook, a, a), m))
                << na << " squared in its own memory " << at;
            const Limbs nines = Nines(na);
            EXPECT_EQ(WrappedAndLowProduct(nines.data(), na, nines.data(), na, m, context_),
                      ModuloWrappedAndLow(Product(Schoolbook, nines, nines), m))
                << na << " nines squared " << at;
        }
        Limbs powerLow(m.low + 1, 0), quarter(m.n + m.low, 0);
        powerLow.back() = 1;
        quarter.back() = kBase / 4;
        const std::vector<Limbs> magnitudes = {{},     {1}, powerLow, Sub(powerLow, {1}), Add(powerLow, {1}),
                                               quarter};
        Limbs modulus(m.n + m.low + 1, 0);  // M = B^(n+low) - B^low
        modulus.back() = 1;
        modulus = Sub(modulus, powerLow);
        const Limb word[2] = {7, 3};
        const Limbs longT = Random(m.n + m.low + 50);
        for (const auto& [t, shift] : std::vector<std::pair<Limbs, std::size_t>>{
                 {Limbs(word, word + 2), m.n + m.low + 9}, {Limbs(word, word + 2), m.low}, {longT, 0}})
            for (const Limbs& e : magnitudes)
                for (const bool negative : {false, true}) {
                    Limbs shifted(shift, 0);
                    shifted.insert(shifted.end(), t.begin(), t.end());
                    Trim(shifted);
                    // t·B^shift - (±e), plus M where that might fall below zero
                    const Limbs x = negative ? Add(shifted, e) : Sub(Add(shifted, modulus), e);
                    const Signed d = WrappedAndLowDifference(t.data(), t.size(), shift,
                                                             ModuloWrappedAndLow(x, m), m, context_);
                    EXPECT_EQ(d.magnitude, e)
                        << (negative ? "-" : "+") << e.size() << " limbs, shift " << shift << " " << at;
                    if (!e.empty()) {
                        EXPECT_EQ(d.negative, negative) << e.size() << " limbs " << at;
                    }
                }
    }
    EXPECT_GT(tried, 0u);
}

// Every transform the plan takes holds the product's values and is a length every prime of its set takes,
// up to the longest product (lengths no test multiplies, but the plan's arithmetic reaches).
TEST(MultiplyPlan, TransformLengthsFitTheirPrimes) {
    std::vector<std::size_t> lengths;
    for (std::size_t power = 512; power <= kNttMaxLength; power *= 2)
        for (const std::size_t length : {power - 1, power, power + 1, power / 4 * 3, power / 4 * 3 + 1})
            if (length <= kNttMaxLength) lengths.push_back(length);
    lengths.push_back(kNttMaxLength);
    for (const TransformLoops loops :
         {TransformLoops{false, false}, TransformLoops{true, false}, TransformLoops{true, true},
          TransformLoops{true, true, true}})
        for (const std::size_t length : lengths) {
            const TransformPlan t = PlanTransform(length, false, TransformKindFor(length, loops));
            EXPECT_GE(t.n, t.values) << length;
            if (t.kind == TransformKind::kNarrow) {
                const PrimeSet& set = std::has_single_bit(t.n) ? kPowerOfTwoPrimes : kThreePowerPrimes;
                for (const Modulus& m : {set.m1, set.m2, set.m3})
                    EXPECT_TRUE(IsTransformLength(t.n, m)) << length;
            } else {
                for (const WideModulus& m : {kWidePrimes.m1, kWidePrimes.m2, kWidePrimes.m3})
                    EXPECT_TRUE(IsTransformLength(t.n, m)) << length;
            }
        }
}

// Modular arithmetic near the top of the primes above 2^31, where a sum overflows 32 bits.
TEST(ModArith, SumsAndProductsNearThePrime) {
    for (const Modulus& m : {kPowerOfTwoPrimes.m1, kPowerOfTwoPrimes.m2, kThreePowerPrimes.m3}) {
        for (const std::uint32_t a : {0u, 1u, m.p / 2, m.p - 2, m.p - 1})
            for (const std::uint32_t b : {0u, 1u, m.p / 2 + 1, m.p - 1}) {
                const std::uint64_t p = m.p;
                EXPECT_EQ(m.Add(a, b), (a + std::uint64_t{b}) % p) << a << " + " << b << " mod " << p;
                EXPECT_EQ(m.Sub(a, b), (a + p - b) % p) << a << " - " << b << " mod " << p;
                // Mul(a, ToMontgomery(b)) is a·b.
                EXPECT_EQ(m.Mul(a, m.ToMontgomery(b)), std::uint64_t{a} * b % p)
                    << a << " * " << b << " mod " << p;
            }
    }
}

TEST(Limbs, LinearKernels) {
    EXPECT_EQ(Add(Limbs{kBase - 1, kBase - 1}, Limbs{1}), (Limbs{0, 0, 1}));
    EXPECT_EQ(Sub(Limbs{0, 0, 1}, Limbs{1}), (Limbs{kBase - 1, kBase - 1}));
    EXPECT_EQ(Sub(Limbs{5}, Limbs{5}), Limbs{});
    EXPECT_EQ(MulSmall(Limbs{kBase - 1}, kBase - 1), (Limbs{1, kBase - 2}));
    EXPECT_EQ(FromSmall(1'000'000'000'000'000'000ull), (Limbs{0, 0, 1}));
    EXPECT_EQ(Compare(Limbs{1, 2}, Limbs{2, 1}), 1);
    EXPECT_EQ(ShiftDown(ShiftUp(Limbs{7}, 3), 3), Limbs{7});
    Limbs q{0, 1};  // 10^9
    EXPECT_EQ(DivSmall(q.data(), q.data(), 2, 7), 1'000'000'000u % 7);
    EXPECT_EQ(q, (Limbs{1'000'000'000u / 7, 0}));
}

// MulSmall settles its carries (0 or 1) apart from its products; against a schoolbook product by one limb,
// in place and not, where every limb carries (all nines) and on random limbs.
TEST(Limbs, MulSmallMatchesSchoolbook) {
    const std::uint64_t seed = std::random_device{}();
    std::mt19937_64 random(seed);
    for (const Limb m :
         {Limb{1}, Limb{2}, Limb{10}, kBase / 2, kBase - 1, static_cast<Limb>(random() % kBase)})
        for (const bool nines : {true, false}) {
            Limbs a(37);
            for (Limb& limb : a) limb = nines ? kBase - 1 : static_cast<Limb>(random() % kBase);
            Limbs expected(a.size() + 1);
            SchoolbookMultiply(a.data(), a.size(), &m, 1, expected.data());
            Limbs r(a.size());
            const Limb top = MulSmall(r.data(), a.data(), a.size(), m);
            r.push_back(top);
            EXPECT_EQ(r, expected) << "m = " << m << ", seed " << seed;
            const Limb inPlace = MulSmall(a.data(), a.data(), a.size(), m);
            a.push_back(inPlace);
            EXPECT_EQ(a, expected) << "in place, m = " << m << ", seed " << seed;
        }
}

}  // namespace
