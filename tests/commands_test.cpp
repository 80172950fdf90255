// The two commands' lines: the known cases, the refusal of a negative radicand, and GMP as an oracle.
#include "Commands.h"
#include "LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Exception.h"
#include "gmp_oracle.h"

using engine::ComputeContext;

namespace {

// The line the square-root command must print, from GMP's integer square roots.
std::string OracleSqrtLine(int places, int value) {
    // GmpScaledRoot gives the root as digits without a point, cut and not rounded; with 0 places
    // that is the whole part alone.
    const std::string root = GmpScaledRoot(static_cast<unsigned long>(value), 0);
    // A perfect square prints without a point whatever the places, so this test comes before the
    // one on places: 16 gives "4" even for 100 places. The product stays in range, since the
    // largest root of an int is 46340.
    if (std::stoul(root) * std::stoul(root) == static_cast<unsigned long>(value)) return root;
    // Zero or negative places keep the point but no digits, so 2 gives "1.". Returning here also
    // keeps a negative count from wrapping to a huge unsigned one in the casts below.
    if (places <= 0) return root + ".";
    std::string digits = GmpScaledRoot(static_cast<unsigned long>(value), static_cast<unsigned long>(places));
    // The point goes in counted from the right: 3 to 10 places is "17320508075", 11 digits, so it
    // lands at index 1 and gives "1.7320508075". Values 0 and 1 have already returned, so there is
    // always a digit before the point.
    return digits.insert(digits.size() - static_cast<std::size_t>(places), ".");
}

// The clamp comes before the cast, as a negative n would wrap to a huge unsigned value; every n
// below 1 gives 0! = 1.
std::string OracleFactorialLine(int n) { return GmpFactorial(n < 1 ? 0 : static_cast<unsigned long>(n)); }

struct SqrtCase {
    int places, value;
    std::string line;
};

// Digits past the last place are cut, not rounded: 99 to 3 places is 9.949, though the root goes
// on 9.94987. Trailing zeros stay, as in 10.09950.
TEST(SqrtLine, KnownLines) {
    ComputeContext context;
    for (const SqrtCase& c : std::vector<SqrtCase>{
             {100, 2,
              "1.414213562373095048801688724209698078569671875376948073176679737990732478462107038850387534"
              "3276415727"},
             {100, 16, "4"},
             {100, 0, "0"},
             {100, 1, "1"},
             {10, 3, "1.7320508075"},
             {20, 10, "3.16227766016837933199"},
             {3, 99, "9.949"},
             {10, 26, "5.0990195135"},
             {5, 102, "10.09950"},
             {10, 2147483647, "46340.9500010519"},
             {0, 2, "1."},
             {-3, 2, "1."},
             {-2147483647 - 1, 2, "1."},
             {0, 0, "0"},
             {5, 2147395600, "46340"},  // the largest perfect square in range
         }) {
        EXPECT_EQ(SqrtLine(c.places, c.value, Method::Fast, context), c.line)
            << "places " << c.places << ", value " << c.value;
    }
}

TEST(SqrtLine, RefusesANegativeValueWithAClearMessage) {
    ComputeContext context;
    // The smallest int is written as a difference because 2147483648 does not fit an int.
    for (const int value : {-1, -4, -2147483647 - 1}) {
        EXPECT_THROW(CheckRadicand(value), ERangeError);
        // The exception is caught by hand because EXPECT_THROW checks only the type, and the
        // message must name the value.
        try {
            SqrtLine(10, value, Method::Fast, context);
            ADD_FAILURE() << "no exception for " << value;
        } catch (const ERangeError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot take the square root of " + std::to_string(value) +
                                                 ": the value must not be negative.");
        }
    }
    EXPECT_NO_THROW(CheckRadicand(0));
}

TEST(SqrtLine, MatchesGmpForSmallValuesAndPlaces) {
    ComputeContext context;
    for (int value = 0; value <= 300; ++value)
        for (int places = -1; places <= 60; ++places)
            ASSERT_EQ(SqrtLine(places, value, Method::Fast, context), OracleSqrtLine(places, value))
                << "places " << places << ", value " << value;
}

TEST(SqrtLine, MatchesGmpForLargeValues) {
    ComputeContext context;
    // 2147395599 and 2147395601 lie on either side of 46340², so their roots run 46339.9999… and
    // 46340.0000…, where a slip in the last unit would change the whole part.
    for (const int value : {2147483647, 2147483646, 2147395599, 2147395601, 1000000007, 65535, 65537})
        for (const int places : {1, 7, 50, 333})
            ASSERT_EQ(SqrtLine(places, value, Method::Fast, context), OracleSqrtLine(places, value))
                << "places " << places << ", value " << value;
}

TEST(FactorialLine, KnownLines) {
    ComputeContext context;
    struct Case {
        int n;
        std::string line;
    };
    for (const Case& c : std::vector<Case>{
             {0, "1"},
             {-1, "1"},
             {-2147483647 - 1, "1"},
             {1, "1"},
             {5, "120"},
             {10, "3628800"},
             {20, "2432902008176640000"},
             {25, "15511210043330985984000000"},
             {100,
              "9332621544394415268169923885626670049071596826438162146859296389521759999322991560894146397615"
              "651"
              "8286253697920827223758251185210916864000000000000000000000000"},
         }) {
        EXPECT_EQ(FactorialLine(c.n, Method::Fast, context), c.line) << "n " << c.n;
    }
    // The length is checked apart from the long literal above, which is pieced together from
    // several strings.
    EXPECT_EQ(FactorialLine(100, Method::Fast, context).size(), 158u);
}

TEST(FactorialLine, MatchesGmp) {
    ComputeContext context;
    for (int n = 0; n <= 400; ++n)
        ASSERT_EQ(FactorialLine(n, Method::Fast, context), OracleFactorialLine(n)) << "n " << n;
    ASSERT_EQ(FactorialLine(2000, Method::Fast, context), OracleFactorialLine(2000));
}

// The arena's memory, small and past a huge page: aligned, whole to its last byte, and given back;
// and the commands run on it.
TEST(LargePageArena, GivesAlignedMemoryTheCommandsRunOn) {
    const engine::ArenaMemory& memory = LargePageArena();
    // The second size is 2097156 bytes, four past 2 MiB, so the write to the last byte below falls
    // beyond the first huge page's length.
    for (const std::size_t bytes : {std::size_t{100}, (std::size_t{2} << 20) + 4}) {
        auto* p = static_cast<unsigned char*>(memory.allocate(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << bytes;
        p[0] = 1;
        p[bytes - 1] = 2;
        memory.release(p, bytes);
    }
    ComputeContext context(CommandOptions());
    EXPECT_EQ(SqrtLine(50'000, 2, Method::Fast, context), OracleSqrtLine(50'000, 2));
}

}  // namespace
