// Text to integer conversions: accepted syntax, range, and the strict conversion's message.
#include "Convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Exception.h"

namespace {

struct Case {
    std::string text;
    std::optional<int> value;
};

const std::vector<Case> kCases = {
    {"0", 0},
    {"100", 100},
    {"-3", -3},
    {"+42", 42},
    {"007", 7},
    {"  12", 12},
    {"12\t ", 12},
    {" -8 ", -8},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"abc", std::nullopt},
    {"12a", std::nullopt},
    {"1 2", std::nullopt},
    {"--1", std::nullopt},
    {"0x10", std::nullopt},
    {"$10", std::nullopt},
    {"1e3", std::nullopt},
    {"1.0", std::nullopt},
    {"1,000", std::nullopt},
};

TEST(Convert, TryStrToIntTable) {
    for (const Case& c : kCases) EXPECT_EQ(TryStrToInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(Convert, StrToIntDefGivesTheDefaultForInvalidText) {
    for (const Case& c : kCases)
        EXPECT_EQ(StrToIntDef(c.text, -77), c.value.value_or(-77)) << "'" << c.text << "'";
}

TEST(Convert, StrToIntRaisesWithTheOffendingText) {
    for (const Case& c : kCases) {
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
            continue;
        }
        try {
            StrToInt(c.text);
            ADD_FAILURE() << "no exception for '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid integer value");
        }
    }
}

TEST(Convert, IntToStr) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-15), "-15");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
}

}  // namespace
