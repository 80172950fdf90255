// Multiplication: every method against schoolbook on all-nines and random operands, and across threads.
#include "Multiply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Karatsuba.h"
#include "Ntt.h"
#include "NttKernels.h"
#include "Schoolbook.h"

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
    static Limbs Product(Method method, const Limbs& a, const Limbs& b, ComputeContext& context) {
        Limbs r(a.size() + b.size(), 12345);  // garbage the method must overwrite
        method(a.data(), a.size(), b.data(), b.size(), r.data(), context);
        return r;
    }
    void ExpectSame(Method method, const Limbs& a, const Limbs& b) {
        ASSERT_EQ(Product(method, a, b), Product(Schoolbook, a, b))
            << a.size() << " x " << b.size() << " limbs, seed " << seed_;
    }

    ComputeContext context_;
    const unsigned seed_ = std::random_device{}();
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
            ExpectSame(NttMultiply, Nines(na), Nines(nb));
            ExpectSame(NttMultiply, Random(na), Random(nb));
        }
    for (const std::size_t n : {255, 256, 257, 1000, 2048, 3001}) {
        ExpectSame(NttMultiply, Nines(n), Nines(n));
        ExpectSame(NttMultiply, Random(n), Random(n / 3 + 1));
    }
}

TEST_F(MultiplyTest, SquareMatchesMultiply) {
    for (const std::size_t n : {1, 2, 39, 40, 41, 300, 749, 750, 751, 5000}) {
        for (const Limbs& a : {Nines(n), Random(n)}) {
            Limbs r(2 * n);
            NttSquare(a.data(), n, r.data(), context_);
            EXPECT_EQ(r, Product(Schoolbook, a, a)) << n << " limbs, seed " << seed_;
            Limbs t = a;
            Trim(t);
            EXPECT_EQ(Square(t, context_), Multiply(t, Limbs(t), context_));
        }
    }
}

// The wrapped square against its definition: the cyclic convolution's coefficients, summed with carries.
TEST_F(MultiplyTest, WrappedSquareIsTheCyclicConvolution) {
    __extension__ typedef unsigned __int128 u128;
    for (const std::size_t n : {4, 8, 64, 1024}) {
        for (const std::size_t na : {std::size_t{1}, n / 2, n / 2 + 1, n}) {
            for (const Limbs& a : {Nines(na), Random(na)}) {
                std::vector<u128> c(n, 0);
                for (std::size_t i = 0; i < na; ++i)
                    for (std::size_t j = 0; j < na; ++j) c[(i + j) % n] += static_cast<u128>(a[i]) * a[j];
                Limbs expected(n + 3);
                u128 carry = 0;
                for (std::size_t k = 0; k < n + 3; ++k) {
                    const u128 sum = (k < n ? c[k] : 0) + carry;
                    expected[k] = static_cast<Limb>(sum % kBase);
                    carry = sum / kBase;
                }
                Limbs r(n + 3, 12345);
                NttSquareWrapped(a.data(), na, n, r.data(), context_);
                EXPECT_EQ(r, expected) << na << " limbs wrapped at " << n << ", seed " << seed_;
            }
        }
    }
}

// Long products, checked against Karatsuba (too slow for schoolbook), on one and on two threads.
TEST_F(MultiplyTest, LongProductsAreTheSameOnOneAndTwoThreads) {
    ComputeContext two({.threads = 2}), one({.threads = 1});
    for (const std::size_t n : {20'000, 70'000}) {
        const Limbs a = Random(n), b = Random(n - 777);
        const Limbs twoThreads = Product(NttMultiply, a, b, two);
        const Limbs oneThread = Product(NttMultiply, a, b, one);
        EXPECT_EQ(twoThreads, oneThread);
        if (n == 20'000) {
            EXPECT_EQ(oneThread, Product(KaratsubaMultiply, a, b)) << "seed " << seed_;
        }
    }
    ExpectSame(NttMultiply, Nines(70'000), Nines(3));
}

// The AVX2 loops (where the processor has them) against the plain ones, every length, both directions.
TEST_F(MultiplyTest, VectorTransformsMatchPlainTransforms) {
    ComputeContext plainLoops({.vectorKernels = false});
    for (const Modulus& m : {kPrime1, kPrime2, kPrime3}) {
        for (std::size_t n = 2; n <= (std::size_t{1} << 17); n *= 2) {
            std::vector<std::uint32_t> tw, x(n);
            MakeTwiddles(m, n, tw, context_);
            for (std::uint32_t& v : x) v = static_cast<std::uint32_t>(rng_() % m.p);
            std::vector<std::uint32_t> plain = x, vector = x;
            ForwardNtt(plain.data(), n, m, tw.data(), plainLoops);
            ForwardNtt(vector.data(), n, m, tw.data(), context_);
            ASSERT_EQ(plain, vector) << "forward, n " << n << ", p " << m.p << ", seed " << seed_;

            InvertTwiddles(tw, m);
            InverseNtt(plain.data(), n, m, tw.data(), plainLoops);
            InverseNtt(vector.data(), n, m, tw.data(), context_);
            ASSERT_EQ(plain, vector) << "inverse, n " << n << ", p " << m.p << ", seed " << seed_;
            // Back where it started, times n.
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(plain[i], static_cast<std::uint32_t>(std::uint64_t{x[i]} * n % m.p)) << "n " << n;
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

}  // namespace
