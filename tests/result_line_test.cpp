// The line written a piece at a time from its limbs, against the text made whole the plain way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ComputeContext.h"
#include "DecimalText.h"
#include "Engine.h"
#include "ResultLine.h"

namespace {

using engine::ComputeContext;
using engine::Limbs;

// The line the slow, plain way: the digits, the zeros, zeros in front up to one digit
// before the point, the point, the sign.
std::string PlainLine(bool negative, const Limbs& digits, std::uint64_t zeros, std::optional<std::size_t> places) {
    ComputeContext context;
    std::string text = engine::ToDecimal(digits, context);
    // An empty limb vector is the number zero, so the zeros are left off: appended, they would
    // turn "0" into "0000".
    if (!digits.empty()) text.append(zeros, '0');
    if (places) {
        // One digit must stand before the point. For 12 with 5 places the text has 2 digits, so 5
        // + 1 - 2 = 4 zeros go in front, giving "000012", and the point then lands at index 1:
        // "0.00012". With 0 places the point ends the text, as in "7.".
        if (text.size() <= *places) text.insert(0, *places + 1 - text.size(), '0');
        text.insert(text.size() - *places, 1, '.');
    }
    return (negative ? "-" : "") + text;
}

// The pieces the line hands over, joined, and checked on the way.
std::string Joined(const ResultLine& line, std::size_t piece) {
    ComputeContext context;
    std::string text;
    line.Write(
        [&](std::string_view part) {
            EXPECT_LE(part.size(), piece);
            EXPECT_FALSE(part.empty());
            text += part;
            return true;
        },
        context, piece);
    return text;
}

Limbs RandomLimbs(std::mt19937_64& random, std::size_t size) {
    Limbs a(size);
    for (engine::Limb& limb : a) limb = static_cast<engine::Limb>(random() % engine::kBase);
    // The limbs run from the least significant up, so the last one leads the number and must not
    // be zero.
    if (size > 0 && a.back() == 0) a.back() = 1 + static_cast<engine::Limb>(random() % 999);
    return a;
}

TEST(ResultLine, EveryPieceSizeGivesTheSameTextAsThePlainWay) {
    const std::uint64_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    struct Case {
        bool negative;
        Limbs digits;
        std::uint64_t zeros;
        std::optional<std::size_t> places;
    };
    std::vector<Case> cases = {
        {false, {}, 0, std::nullopt},           // 0
        {true, {7}, 0, std::nullopt},           // -7
        {false, {7}, 0, 0},                     // "7."
        {false, {12}, 0, 5},                    // 0.00012
        {false, {12}, 3, 2},                    // 120.00
        {true, {1, 1}, 0, 9},                   // -1.000000001
        {false, {123456789, 5}, 4, 13},         // zeros through the point
    };
    // A limb holds nine digits, so these places put the point just before, on and just after limb
    // boundaries, and at or beyond the front of the number, where zeros must be put in.
    for (std::size_t size : {1, 2, 3, 7, 40})
        for (std::size_t places : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{9}, std::size_t{10},
                                    9 * size - 1, 9 * size, 9 * size + 5})
            cases.push_back({random() % 2 == 1, RandomLimbs(random, size), random() % 3 == 0 ? random() % 40 : 0,
                             places});
    for (const Case& c : cases) {
        const std::string plain = PlainLine(c.negative, c.digits, c.zeros, c.places);
        const ResultLine line(c.negative, c.digits, c.zeros, c.places);
        SCOPED_TRACE(plain);
        EXPECT_EQ(line.Size(), plain.size());
        ComputeContext context;
        EXPECT_EQ(line.Text(context), plain);
        // The upper bound goes past the whole length, so a short line is also asked for in a piece
        // larger than itself; longer lines stop at 64. The assertion ends the test at the first
        // mismatch.
        for (std::size_t piece = 16; piece <= std::min<std::size_t>(plain.size() + 2, 64); ++piece)
            ASSERT_EQ(Joined(line, piece), plain) << "pieces of " << piece;
    }
    // Held as text, and from the engine's own commands.
    ComputeContext context;
    EXPECT_EQ(Joined(ResultLine(std::string(100, '5')), 16), std::string(100, '5'));
    EXPECT_EQ(Joined(EngineSqrtResult(3000, 2, context), 1000), EngineSqrtLine(3000, 2, context));
    EXPECT_EQ(Joined(EngineFactorialResult(3000, context), 1000), EngineFactorialLine(3000, context));
}

TEST(ResultLine, ASinkThatStopsGetsNoMore) {
    // The line has 1000 * 9 digits, 50 zeros and a point, 9051 characters, so pieces of 64 need at
    // least 142 calls and a stop at the third comes early.
    const ResultLine line(false, Limbs(1000, 123456789), 50, 100);
    ComputeContext context;
    int calls = 0;
    EXPECT_FALSE(line.Write([&](std::string_view) { return ++calls < 3; }, context, 64));
    EXPECT_EQ(calls, 3);
    // The same line, stopped before, can be written again from the start, and a sink that accepts
    // everything makes Write return true.
    EXPECT_TRUE(line.Write([](std::string_view) { return true; }, context, 64));
}

}  // namespace
