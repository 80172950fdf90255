// FindFirst, FindLast and FindInLines against a plain search of every start, and the wrap-around of the memo's find.
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::size_t NaiveFirst(const std::string& s, const std::string& needle) { return s.find(needle); }
std::size_t NaiveLast(const std::string& s, const std::string& needle) {
    return needle.size() > s.size() ? std::string::npos : s.rfind(needle);
}

// Over lengths around the 64 KiB block of the backward search, needles of digits only
// and with a rare byte, placed at the edges and across block boundaries.
TEST(TextSearch, FirstAndLastAgreeWithAPlainSearch) {
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const std::size_t size : {0u, 1u, 5u, 65535u, 65536u, 65537u, 131072u + 3u, 200000u}) {
        std::string text(size, '0');
        for (char& c : text) c = static_cast<char>('0' + random() % 3);
        for (const std::string needle : {"1", "012", "2.1", ".", "0120", "x"}) {
            std::string s = text;
            for (const std::size_t at : {std::size_t{0}, size / 2, size - std::min(size, std::size_t{65536}) + 1,
                                         size >= needle.size() ? size - needle.size() : 0}) {
                if (at + needle.size() <= size) s.replace(at, needle.size(), needle);
            }
            SCOPED_TRACE(std::to_string(size) + " " + needle);
            EXPECT_EQ(FindFirst(s.data(), s.size(), needle), NaiveFirst(s, needle));
            EXPECT_EQ(FindLast(s.data(), s.size(), needle), NaiveLast(s, needle));
        }
    }
    EXPECT_EQ(FindFirst("123", 3, ""), std::string::npos);
    EXPECT_EQ(FindLast("123", 3, ""), std::string::npos);
}

TEST(TextSearch, FindInLinesGoesOnFromAPlaceAndWraps) {
    const std::vector<std::string> lines = {"x123", "00123000123", "ab123", ""};
    struct Case {
        TextPlace from;
        std::string needle;
        bool backward;
        std::optional<TextPlace> found;
    };
    for (const Case& c : std::vector<Case>{
             {{0, 0}, "123", false, TextPlace{0, 1}},
             {{0, 1}, "123", false, TextPlace{0, 1}},   // one starting at `from` counts
             {{0, 2}, "123", false, TextPlace{1, 2}},
             {{1, 3}, "123", false, TextPlace{1, 8}},
             {{2, 3}, "123", false, TextPlace{0, 1}},   // past the end: from the top
             {{2, 3}, "b12", false, TextPlace{2, 1}},   // wrapped round to one over `from`
             {{3, 0}, "123", false, TextPlace{0, 1}},
             {{1, 8}, "123", true, TextPlace{1, 2}},
             {{0, 1}, "123", true, TextPlace{2, 2}},    // before the start: from the bottom
             {{0, 0}, "x1", true, TextPlace{0, 0}},
             {{9, 99}, "ab", true, TextPlace{2, 0}},    // a place past the end is the end
             {{0, 0}, "999", false, std::nullopt},
             {{0, 0}, "999", true, std::nullopt},
             {{0, 0}, "", false, std::nullopt},
             {{0, 0}, "3\n0", false, std::nullopt}}) {  // never across a line break
        SCOPED_TRACE(c.needle + (c.backward ? " backward from " : " from ") + std::to_string(c.from.line) + ":" +
                     std::to_string(c.from.column));
        EXPECT_EQ(FindInLines(lines, c.from, c.needle, c.backward), c.found);
    }
    EXPECT_EQ(FindInLines({}, {}, "1", false), std::nullopt);
}

}  // namespace
