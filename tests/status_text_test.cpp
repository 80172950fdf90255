// The status texts: durations at each size, the long-job question, the caret's line and place.
#include "StatusText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DurationText, RoundsToWhatMattersAtEachSize) {
    struct Case {
        double seconds;
        std::string text;
    };
    // The unit is chosen after rounding, so no text shows a full unit of the smaller kind: 0.996
    // would be "1.00" and becomes "1.0 s", 59.6 becomes "1 min" and 3590 becomes "1 h". Seconds
    // are dropped from ten minutes on, a zero remainder is left out, and hours are not turned into
    // days. Negative times show as zero.
    for (const Case& c : std::vector<Case>{{0, "0.00 s"},
                                           {-0.5, "0.00 s"},
                                           {0.414, "0.41 s"},
                                           {0.996, "1.0 s"},
                                           {7.34, "7.3 s"},
                                           {9.96, "10 s"},
                                           {45.2, "45 s"},
                                           {59.6, "1 min"},
                                           {200, "3 min 20 s"},
                                           {599.4, "9 min 59 s"},
                                           {731, "12 min"},
                                           {3569, "59 min"},
                                           {3590, "1 h"},
                                           {12000, "3 h 20 min"},
                                           {86400 * 2.5, "60 h"}})
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(LongJobQuestion, GivesTimeAndMemory) {
    // Memory is given in decimal units, so 9.6e9 bytes are 9.6 GB.
    EXPECT_EQ(LongJobQuestion(12000, 9.6e9), "about 3 h 20 min and 9.6 GB; start?");
    EXPECT_EQ(LongJobQuestion(660, 250e6), "about 11 min and 250 MB; start?");
}

TEST(RunningText, SaysEstimatingUntilThePaceIsKnown) {
    // A negative time left means that it is not known yet.
    EXPECT_EQ(RunningText(0.6, -1), "0.60 s so far, estimating");
    EXPECT_EQ(RunningText(12, 48), "12 s so far, about 48 s left");
}

TEST(CaretStatus, LengthAndPlaceOfTheCaretsLine) {
    const std::string root = "1.4142135623";  // 10 places
    const std::string factorial = "3628800";
    struct Case {
        const std::string* line;
        std::size_t column;
        std::string place;
    };
    CaretStatus status;
    // The point is at index 1, so a column past it gives place column - 1: column 11 is before
    // place 10. Column 12 is the end of the line, and 99 is treated like it. Without a point, the
    // digit is column + 1.
    for (const Case& c : std::vector<Case>{{&root, 0, "Caret before the point"},
                                           {&root, 1, "Caret before the point"},
                                           {&root, 2, "Caret before place 1"},
                                           {&root, 11, "Caret before place 10"},
                                           {&root, 12, "Caret after place 10"},
                                           {&root, 99, "Caret after place 10"},
                                           {&factorial, 0, "Caret before digit 1"},
                                           {&factorial, 6, "Caret before digit 7"},
                                           {&factorial, 7, "Caret after digit 7"}})
        EXPECT_EQ(status.PlaceText(*c.line, c.column), c.place) << *c.line << " at " << c.column;
    // Line indexes start at 0 but are shown from 1, and the point is not counted: 12 characters
    // are 11 digits.
    EXPECT_EQ(status.LineText(0, 2, root), "Line 1 of 2: 11 digits");
    EXPECT_EQ(status.LineText(1, 2, factorial), "Line 2 of 2: 7 digits");
    EXPECT_EQ(status.LineText(0, 1, "Memo1"), "Line 1 of 1: 5 characters");
    EXPECT_EQ(status.PlaceText("Memo1", 5), "Caret after character 5");
    EXPECT_EQ(status.PlaceText("1.", 2), "Caret after the point");
    EXPECT_EQ(status.PlaceText("", 0), "");
}

// A point far into a line is found, and a line of the same length after it is looked at afresh.
TEST(CaretStatus, FindsAPointPastTheStartAndForgetsItForAnotherLine) {
    CaretStatus status;
    std::string line(1000, '7');
    line[500] = '.';
    // The point is at index 500, so column 510 is before place 510 - 500 = 10.
    EXPECT_EQ(status.PlaceText(line, 510), "Caret before place 10");
    EXPECT_EQ(status.LineText(0, 1, line), "Line 1 of 1: 999 digits");
    const std::string other(1000, '7');
    // This line has the same length but no point. A point position kept from the earlier line
    // would give place 10 here instead of digit 511.
    EXPECT_EQ(status.PlaceText(other, 510), "Caret before digit 511");
    EXPECT_EQ(status.LineText(0, 1, std::string(1'234'567, '9')), "Line 1 of 1: 1,234,567 digits");
}

// The part of a line in view, counted as the caret's place is.
TEST(CaretStatus, ThePlacesInView) {
    CaretStatus status;
    const std::string root = "12." + std::string(100'000'000, '4');
    const std::string factorial(2000, '9');
    struct Case {
        const std::string* line;
        // The range is half-open: end is the column after the last one in view.
        std::size_t begin, end;
        std::string text;
    };
    const std::string memo = "Memo1 and more";
    // With the point at index 2, column 50,000,002 is place 50,000,000, and the last column in
    // view, 50,002,601, is place 50,002,599. A view that starts in the integer part or on the
    // point counts from place 1, unless it ends before any place. A view that covers the whole
    // line gives no text, even when its end lies past the line's, as 99 does for the memo.
    for (const Case& c : std::vector<Case>{
             {&root, 50'000'002, 50'002'602, "Showing places 50,000,000\u2013"
                                             "50,002,599"},
             {&root, 0, 2'600, "Showing places 1\u20132,597"},
             {&root, 0, 2, "Showing the integer part"},
             {&root, 2, root.size(), "Showing places 1\u2013100,000,000"},
             {&factorial, 100, 200, "Showing digits 101\u2013200"},
             {&factorial, 0, 2000, ""},  // the whole line
             {&memo, 5, 9, "Showing characters 6\u20139"},
             {&memo, 0, 99, ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(status.ViewText(*c.line, c.begin, c.end), c.text);
    }
}

}  // namespace
