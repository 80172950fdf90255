// Text to integer conversions: accepted syntax, range, the strict conversion's message, safe quoting.
#include "Convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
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

std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// Whatever the text holds, the quote is one line of harmless characters, and short.
TEST(Convert, QuoteForMessageEscapesAndShortens) {
    const std::string longText = "1" + std::string(99998, '5') + "9";
    for (const auto& [text, quoted] : std::vector<std::pair<std::string, std::string>>{
             {"abc", "'abc'"},
             {"", "''"},
             {"- 5", "'- 5'"},
             {"位數", "'位數'"},
             {"a\nb", "'a\\nb'"},
             {"\t\r", "'\\t\\r'"},
             {"\x1b[31mred", "'\\x1B[31mred'"},
             {std::string("nul\0x", 5), "'nul\\x00x'"},
             {"del\x7f", "'del\\x7F'"},
             {"back\\slash", "'back\\\\slash'"},
             {"\xc2\x9bJ", "'\\u009BJ'"},                         // C1 CSI in UTF-8
             {"\x9bJ", "'\\x9BJ'"},                               // a stray byte
             {"\xc0\xaf", "'\\xC0\\xAF'"},                        // an overlong '/'
             {"\xe2\x80\xa8|\xe2\x80\xae", "'\\u2028|\\u202E'"},  // line separator, right-to-left override
             // invisible format characters: zero-width space, byte order mark, Arabic letter mark, a tag
             {"\xe2\x80\x8b" "5\xef\xbb\xbf\xd8\x9c", "'\\u200B5\\uFEFF\\u061C'"},
             {"\xf3\xa0\x80\x81x", "'\\U000E0001x'"},
             {std::string(40, '7'), "'" + std::string(40, '7') + "'"},
             {longText, "'1" + std::string(15, '5') + "…" + std::string(15, '5') + "9'"},
             {std::string(50, '\n'), "'" + Repeat("\\n", 16) + "…" + Repeat("\\n", 16) + "'"},
             {"ab" + std::string(60, 'x') + "\xe4\xbd\x8d",
              "'ab" + std::string(14, 'x') + "…" + std::string(15, 'x') + "位'"},
         }) {
        EXPECT_EQ(QuoteForMessage(text), quoted);
    }
}

// A long text's quote decodes only its ends, and its last characters are those the whole text decoded from
// its start ends with, whatever bytes come before them: a megabyte of sequences of three or four bytes, stray
// continuation bytes or sequences cut short, then the end.
TEST(Convert, QuoteForMessageOfALongTextDecodesItsEnds) {
    const std::string head = "head of the text: ";
    for (const auto& [end, shown] : std::vector<std::pair<std::string, std::string>>{
             {"|" + Repeat("\xf0\x9f\x98\x80", 20), Repeat("\xf0\x9f\x98\x80", 16)},
             {"|" + Repeat("\xe4\xbd\x8d", 20), Repeat("\xe4\xbd\x8d", 16)},
             {"|" + std::string(50, '\x80'), Repeat("\\x80", 16)},
             {"|" + std::string(14, 'y') + "\xe4\xbd", std::string(14, 'y') + "\\xE4\\xBD"},  // cut short
             {"|ab\xf0\x9f\x98\x80\x80\x80\x80\xbf" + std::string(14, '\n'),
              "\\x80\\xBF" + Repeat("\\n", 14)},
             {"|" + Repeat("\xc3\xa9\x80", 17), Repeat("\xc3\xa9\\x80", 8)},
         })
        for (const char* filler : {"\xe4\xbd\x8d", "\x80", "\xf0\x9f\x98\x80", "\xf0\x9f"})
            EXPECT_EQ(QuoteForMessage(head + Repeat(filler, 1'000'000) + end),
                      "'" + head.substr(0, 16) + "…" + shown + "'")
                << "filler " << QuoteForMessage(filler) << ", end " << QuoteForMessage(end);
}

TEST(Convert, StrToIntQuotesTheTextSafely) {
    try {
        StrToInt("1\n2");
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'1\\n2' is not a valid integer value");
    }
}

TEST(Convert, IntToStr) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-15), "-15");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
}

}  // namespace
