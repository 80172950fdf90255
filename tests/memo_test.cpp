// MemoView: wrapping by arithmetic, scrolling by key, selection by mouse and keyboard, copy.
#include "MemoView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QAccessible>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <optional>
#include <string>
#include <vector>

namespace {

// Each test gets its own view, already shown and empty. Expectations are computed from
// view.columns() rather than a fixed count, because the width of a character depends on the font
// the machine supplies.
class MemoViewTest : public ::testing::Test {
protected:
    // The font and size are set before any text is added. The wait for exposure is an ASSERT, so
    // if the window never appears the test body is skipped instead of failing on clicks and grabs.
    void SetUp() override {
        QFont font("Courier New");
        font.setPixelSize(11);
        view.setFont(font);
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The row counts from the top of the viewport, not from the first line, so it equals a row of
    // the text only while the view is scrolled to the top.
    QPoint PointOf(int row, int column) const {
        // The middle of the row, at the left edge of the character cell.
        const QFontMetrics metrics(view.font());
        // Column 0 starts 2 pixels in. The column is multiplied by the fractional advance before
        // rounding, so the error stays within half a pixel however far right the column is. With a
        // row height of 13, row 1 gives y = 13 + 6 = 19.
        return {static_cast<int>(std::lround(2 + column * view.advance())), row * metrics.height() + metrics.height() / 2};
    }

    MemoView view;
};

// Where the character at `index` of the one line is drawn: its centre, found from the
// pixels of the view drawn with that character and with another in its place.
QPointF DrawnCentre(MemoView& view, std::string line, std::size_t index) {
    // Replaces the whole content on each call. Adding a line scrolls to its end, so the bar is put
    // back to 0; otherwise the character looked for could be out of view.
    auto draw = [&view, &line](char c, std::size_t at) {
        line[at] = c;
        view.clear();
        view.addLine(line);
        view.verticalScrollBar()->setValue(0);
        return view.viewport()->grab().toImage();
    };
    // Kept because draw overwrites this place in the string; it is put back below so that the view
    // ends up holding the caller's line, scrolled to the top, ready for the clicks.
    const char original = line[index];
    // Whatever is painted alike in both grabs cancels out, so only pixels of the changed character
    // differ.
    const QImage a = draw('1', index), b = draw('8', index);
    line[index] = original;
    view.clear();
    view.addLine(line);
    view.verticalScrollBar()->setValue(0);
    // The box starts inside out, so the first differing pixel sets all four sides.
    int left = a.width(), right = -1, top = a.height(), bottom = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // The grab is in device pixels while mouse events take logical ones. Both edges are inclusive,
    // hence the + 1: differing pixels 10 to 15 have their centre at 13, which is 6.5 at a ratio of
    // 2.
    const qreal ratio = a.devicePixelRatio();
    return {(left + right + 1) / 2.0 / ratio, (top + bottom + 1) / 2.0 / ratio};
}

// A click left of a character's drawn centre puts the caret before it, right of it
// after it: the mouse, the drawing and the wrapping keep to one grid, in two fonts,
// at whatever scale the test runs (ctest runs it at 1, 1.25 and 2).
TEST_F(MemoViewTest, AClickPutsTheCaretOnTheDigitDrawnThere) {
    for (const auto& [family, pixels] : std::vector<std::pair<QString, int>>{{"Liberation Mono", 11},
                                                                             {"DejaVu Sans Mono", 13}}) {
        SCOPED_TRACE(family.toStdString());
        QFont font(family);
        font.setPixelSize(pixels);
        view.setFont(font);
        // Read after setFont, since the number of cells in a row follows the font.
        const std::size_t columns = static_cast<std::size_t>(view.columns());
        // The rows fill the width: one more cell would not fit.
        EXPECT_GT((columns + 1) * view.advance(), view.viewport()->width() - 4.0);
        std::string line;
        for (std::size_t i = 0; i < 3 * columns; ++i) line += static_cast<char>('0' + i % 10);
        // The places cover the first row's start, inside, middle and last cell, then the second
        // and third rows. With 40 columns they are 0, 7, 20, 39, 43 and 116, the last being column
        // 36 of the third row.
        for (const std::size_t index : {std::size_t{0}, std::size_t{7}, columns / 2, columns - 1, columns + 3,
                                        2 * columns + columns * 9 / 10}) {
            SCOPED_TRACE(index);
            const QPointF centre = DrawnCentre(view, line, index);
            // A quarter of a cell keeps the click inside the character's cell but clear of its
            // middle, where the caret's side changes, even after rounding to a whole pixel.
            const qreal quarter = view.advance() / 4;
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPointF(centre.x() - quarter, centre.y()).toPoint());
            EXPECT_EQ(view.caret(), (MemoView::Position{0, index}));
            // For the last cell of a row, index + 1 is also the index of the next row's first
            // character; a Position holds only line and column, so the two are the same.
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPointF(centre.x() + quarter, centre.y()).toPoint());
            EXPECT_EQ(view.caret(), (MemoView::Position{0, index + 1}));
            // The cell the layout gives that character is where it is drawn.
            EXPECT_NEAR(view.cellRect({0, index}).center().x(), centre.x(), 1.0);
        }
    }
}

TEST_F(MemoViewTest, LongLinesWrapOverRowsAndResizeRewraps) {
    const int columns = view.columns();
    ASSERT_GT(columns, 10);
    view.addLine("");
    view.addLine(std::string(columns, '1'));
    view.addLine(std::string(columns + 1, '2'));
    view.addLine(std::string(10 * columns, '3'));
    EXPECT_EQ(view.lineCount(), 4);
    // An empty line still takes a row, an exactly full one takes no extra row, and one character
    // more takes a second: 14 rows in all.
    EXPECT_EQ(view.rowCount(), 1 + 1 + 2 + 10);

    // No events are processed between the resize and the checks, so the new wrapping must be in
    // place when resize returns.
    view.resize(150, 200);
    const int narrow = view.columns();
    ASSERT_LT(narrow, columns);
    // Division rounded up: 41 characters at 40 a row give (41 + 39) / 40 = 2. Length 0 would give
    // 0, so it is handled apart.
    auto rows = [](int length, int perRow) { return length == 0 ? 1 : (length + perRow - 1) / perRow; };
    EXPECT_EQ(view.rowCount(),
              1 + rows(columns, narrow) + rows(columns + 1, narrow) + rows(10 * columns, narrow));

    view.clear();
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_EQ(view.rowCount(), 0);
}

TEST_F(MemoViewTest, AnAddedLineBringsTheCaretToItsEndIntoView) {
    view.addLine(std::string(1000 * view.columns(), '7'));
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // The maximum falls short of the 1000 rows by what one page shows; 900 leaves ample room for
    // that.
    EXPECT_GT(bar->maximum(), 900);
    // The caret's column may equal the line's length, one past the last character, even when the
    // last row is exactly full.
    EXPECT_EQ(view.caret(), (MemoView::Position{0, 1000u * view.columns()}));
    EXPECT_TRUE(view.isVisible(view.caret()));
    view.addLine("next");
    EXPECT_EQ(view.caret(), (MemoView::Position{1, 4}));
    EXPECT_TRUE(view.isVisible(view.caret()));
    EXPECT_FALSE(view.hasSelection());
}

TEST_F(MemoViewTest, KeysMoveTheCaretAndScrollWithIt) {
    view.addLine(std::string(1000 * view.columns(), '7'));
    QScrollBar* bar = view.verticalScrollBar();
    // Adding the line left the view at its bottom, so the paging below first needs the top.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view.caret(), (MemoView::Position{0, 0}));
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->pageStep());
    // The caret moves down by as many rows as the bar does. A page of 15 rows at 40 columns puts
    // it at column 600.
    EXPECT_EQ(view.caret().column, static_cast<std::size_t>(bar->pageStep() * view.columns()));
    EXPECT_TRUE(view.isVisible(view.caret()));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_TRUE(view.isVisible(view.caret()));
    EXPECT_EQ(bar->value(), bar->maximum() - bar->pageStep());
}

// Each key from the caret at line 1, column 3 of three lines, the second wrapping over rows.
TEST_F(MemoViewTest, ShiftWithTheKeysSelectsAndRightCollapsesToTheEnd) {
    const std::size_t columns = static_cast<std::size_t>(view.columns());
    // Three rows: two full ones and one of five characters.
    const std::string wrapped(2 * columns + 5, '4');
    view.addLine("first");
    view.addLine(wrapped);
    view.addLine("last");
    using P = MemoView::Position;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        P caret;
        std::string selected;
    };
    // Home and End without Ctrl stop at the ends of the wrapped row, not of the line, and Up and
    // Down move by rows. With 40 columns, Down reaches column 43 and selects 40 characters, while
    // End reaches 40 and selects 37. Up lands in the line before, so the selected text includes
    // the newline.
    for (const Case& c : std::vector<Case>{
             {Qt::Key_Right, Qt::ShiftModifier, {1, 4}, "4"},
             {Qt::Key_Left, Qt::ShiftModifier, {1, 2}, "4"},
             {Qt::Key_Down, Qt::ShiftModifier, {1, 3 + columns}, wrapped.substr(3, columns)},
             {Qt::Key_Up, Qt::ShiftModifier, {0, 3}, "st\n444"},
             {Qt::Key_Home, Qt::ShiftModifier, {1, 0}, "444"},
             {Qt::Key_End, Qt::ShiftModifier, {1, columns}, wrapped.substr(3, columns - 3)},
             {Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier, {0, 0}, "first\n444"},
             {Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier, {2, 4}, wrapped.substr(3) + "\nlast"},
             {Qt::Key_Right, Qt::NoModifier, {1, 4}, ""},
         }) {
        SCOPED_TRACE(c.selected);
        // Without a second argument setCaret drops the selection, so each case starts with a fresh
        // anchor at column 3.
        view.setCaret({1, 3});
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(view.caret(), c.caret);
        EXPECT_EQ(view.selectedText(), c.selected);
        EXPECT_TRUE(view.isVisible(view.caret()));
    }
    // Right with a selection puts the caret at the selection's end, whichever way it was made.
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        // Two steps left select columns 1 to 3 and Right then gives 3, the anchor's side; two
        // steps right select 3 to 5 and Right gives 5.
        view.setCaret({1, 3});
        QTest::keyClick(&view, key, Qt::ShiftModifier);
        QTest::keyClick(&view, key, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Right);
        EXPECT_EQ(view.caret(), (P{1, key == Qt::Key_Right ? 5u : 3u}));
        EXPECT_FALSE(view.hasSelection());
    }
}

// Forward from the caret, wrapping to the top; backward from the selection, wrapping to the bottom.
TEST_F(MemoViewTest, FindSelectsTheNextOrPreviousOccurrenceAndWraps) {
    std::string longLine(5'000'000, '0');
    // The only match in this line lies four million characters in, so a search has to cross a long
    // run of zeros and then scroll far to show it.
    longLine.replace(4'000'000, 3, "123");
    view.addLine("x123");
    view.addLine(longLine);
    view.addLine("ab123");
    using P = MemoView::Position;
    view.setCaret({0, 0});
    // Going forward, the caret ends after the match: "x123" matches at 1 to 4. The fourth search
    // passes the last line and comes back to the first match.
    const std::vector<P> forward = {{0, 4}, {1, 4'000'003}, {2, 5}, {0, 4}};
    for (const P& expected : forward) {
        ASSERT_TRUE(view.find("123", false));
        EXPECT_EQ(view.caret(), expected);
        EXPECT_EQ(view.selectedText(), "123");
        EXPECT_TRUE(view.isVisible(view.caret()));
    }
    // The anchor is the start of the match. The loop above left the first line's match selected,
    // and searching back must not find that one again, so the first result is already the wrap to
    // the last line.
    const std::vector<P> backward = {{2, 2}, {1, 4'000'000}, {0, 1}, {2, 2}};
    for (const P& expected : backward) {
        ASSERT_TRUE(view.find("123", true));
        EXPECT_EQ(view.anchor(), expected);
    }
    view.setCaret({1, 10});
    EXPECT_FALSE(view.find("999", false));
    EXPECT_FALSE(view.find("999", true));
    EXPECT_EQ(view.caret(), (P{1, 10}));  // nothing moves when there is none
    EXPECT_FALSE(view.find("", false));
    // A text with a byte other than a digit is looked for by that byte.
    struct Case {
        const char* text;
        bool backward;
        P anchor;
    };
    // Each case searches from the selection the one before it left, so their order matters: the
    // third starts at the first line and the fourth at the last, which makes both wrap.
    view.setCaret({1, 10});
    for (const Case& c : std::vector<Case>{{"b12", false, {2, 1}},
                                           {"x1", true, {0, 0}},
                                           {"b12", true, {2, 1}},  // wrapped to the bottom
                                           {"x1", false, {0, 0}}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(view.find(c.text, c.backward));
        EXPECT_EQ(view.anchor(), c.anchor);
        EXPECT_EQ(view.selectedText(), c.text);
    }
    // Part of each text does occur, 'a' in the last line and '3' at the ends of lines, but no line
    // has a point, so a partial match must not count.
    EXPECT_FALSE(view.find("a.", false));
    EXPECT_FALSE(view.find("3.", true));
}

TEST_F(MemoViewTest, GoToPutsTheCaretBeforeADecimalPlaceOfItsLine) {
    view.addLine("1." + std::string(3 * view.columns(), '5') + "9");
    view.addLine("12345");
    using P = MemoView::Position;
    struct Case {
        std::size_t line;
        long long place;
        std::optional<P> caret;  // none: a message, and the caret stays
    };
    // The fives and the closing 9: with 40 columns, 121 places.
    const std::size_t places = 3u * static_cast<std::size_t>(view.columns()) + 1;
    // In a line with a point, place 1 is the character after it, so place p is at column p + 1. In
    // a line without one the digits count from the start, so place p is at column p - 1. Place 0
    // and one past the last are refused.
    for (const Case& c : std::vector<Case>{{0, 1, P{0, 2}},
                                           {0, static_cast<long long>(places), P{0, places + 1}},
                                           {0, static_cast<long long>(places) + 1, std::nullopt},
                                           {0, 0, std::nullopt},
                                           {1, 1, P{1, 0}},
                                           {1, 5, P{1, 4}},
                                           {1, 6, std::nullopt}}) {
        SCOPED_TRACE(c.place);
        // goToPlace works on the caret's line. Column 1 is none of the expected results, so a
        // refusal that moved the caret would show.
        view.setCaret({c.line, 1});
        const std::optional<std::string> message = view.goToPlace(c.place);
        EXPECT_EQ(message.has_value(), !c.caret.has_value());
        EXPECT_EQ(view.caret(), c.caret.value_or(P{c.line, 1}));
        EXPECT_TRUE(view.isVisible(view.caret()));
    }
    view.setCaret({1, 0});
    EXPECT_EQ(view.goToPlace(6), "this line has 5 digits");
}

TEST_F(MemoViewTest, SelectAllAndCopyJoinLinesWithNewlines) {
    view.addLine("Memo1");
    view.addLine("120");
    // This line wraps over four rows, yet the copied text must have newlines only between lines,
    // none at row breaks and none at the end.
    view.addLine(std::string(3 * view.columns() + 5, '9'));
    EXPECT_FALSE(view.hasSelection());
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    const std::string all = "Memo1\n120\n" + std::string(3 * view.columns() + 5, '9');
    EXPECT_EQ(view.selectedText(), all);
    // Emptied first, so that text left from earlier cannot make the check pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), all);
}

TEST_F(MemoViewTest, MouseDragSelectsAcrossWrappedRows) {
    const int columns = view.columns();
    std::string digits;
    for (int i = 0; i < 3 * columns; ++i) digits += static_cast<char>('0' + i % 10);
    view.addLine(digits);
    // From the third character of the first row to the fifth of the second.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, PointOf(0, 2));
    QTest::mouseMove(view.viewport(), PointOf(1, 5));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, PointOf(1, 5));
    // From column 2 to column columns + 5 is columns + 3 characters, 43 at 40 columns. The text
    // fits in the view unscrolled, so PointOf's rows are the line's rows.
    EXPECT_EQ(view.selectedText(), digits.substr(2, static_cast<std::size_t>(columns) + 3));
}

// Held below the view, the drag scrolls on by itself, without the mouse moving, until
// the button is let go; above it, back up.
TEST_F(MemoViewTest, ADragHeldOutsideScrollsByItself) {
    // More lines than fit, each short enough for one row, so line numbers and scroll bar values
    // can be compared directly.
    for (int i = 0; i < 200; ++i) view.addLine(std::to_string(i));
    view.setCaret({0, 0});
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, PointOf(1, 1));
    QTest::mouseMove(view.viewport(), QPoint(20, view.viewport()->height() + 5));
    // Taken after the move, since the move itself may scroll; only what follows counts as
    // scrolling by itself.
    const int afterMove = bar->value();
    // qWait keeps processing events, which a plain sleep would not, and no further mouse event is
    // sent meanwhile.
    QTest::qWait(400);
    EXPECT_GT(bar->value(), afterMove + 3);
    EXPECT_TRUE(view.isVisible(view.caret()));
    EXPECT_EQ(view.anchor(), (MemoView::Position{1, 1}));
    EXPECT_GT(view.caret().line, static_cast<std::size_t>(afterMove));
    // The button is still down, so the same drag has to turn round.
    QTest::mouseMove(view.viewport(), QPoint(20, -5));
    const int turned = bar->value();
    QTest::qWait(300);
    EXPECT_LT(bar->value(), turned);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(20, -5));
    // Read before waiting, so a drag that went on after the release would show as a change.
    const int released = bar->value();
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), released);
}

TEST_F(MemoViewTest, DoubleClickSelectsTheWholeLine) {
    view.addLine("first");
    view.addLine("second");
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, PointOf(1, 1));
    EXPECT_EQ(view.selectedText(), "second");
}

TEST_F(MemoViewTest, ClearDropsTheSelection) {
    view.addLine("abc");
    // The selection must exist when clear is called, since its ends would otherwise point into
    // lines that are gone.
    view.selectAll();
    view.clear();
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.selectedText(), "");
    view.addLine("after");  // a new line after a cleared selection paints and selects normally
    view.selectAll();
    EXPECT_EQ(view.selectedText(), "after");
}

TEST_F(MemoViewTest, SavesTheLinesOrTheSelectionEachWithANewline) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("out.txt").toStdString();
    // Opens the file anew on each call, and in binary, so the newlines are compared byte for byte
    // as written.
    auto contents = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    view.addLine("first");
    view.addLine("");
    view.addLine("1.25");
    view.saveTo(path, false);
    // The last line gets a newline too, unlike in selectedText, and an empty line is a newline
    // alone.
    EXPECT_EQ(contents(), "first\n\n1.25\n");
    view.setCaret({0, 3});
    view.setCaret({2, 2}, true);
    view.saveTo(path, true);
    EXPECT_EQ(contents(), "st\n\n1.\n");
    EXPECT_THROW(view.saveTo(folder.filePath("missing/out.txt").toStdString(), false), std::runtime_error);
    EXPECT_THROW(view.saveTo(folder.path().toStdString(), false), std::runtime_error);  // a folder
    // The two failed saves must leave the earlier file as it was.
    EXPECT_EQ(contents(), "st\n\n1.\n");
    // Hidden files are listed too, so a leftover file with a dotted name would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
}

TEST_F(MemoViewTest, TenMillionCharacterLinePaintsAtBothEnds) {
    std::string line(10'000'000, '5');
    line.back() = '9';
    view.addLine(line);
    // Rounded up: at 41 columns, 10,000,000 characters take 243,903 rows.
    EXPECT_EQ(view.rowCount(), (10'000'000 + view.columns() - 1) / view.columns());
    // grab paints at once instead of waiting for the event loop, so the painting of the long line
    // really runs here.
    EXPECT_FALSE(view.grab().isNull());
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_FALSE(view.grab().isNull());
    // The last row in view ends with the line's last character.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, PointOf(0, 0));
    // The click lands on the top row in view, deep inside the line, yet the selection must run
    // over its full length, far beyond what is shown.
    EXPECT_EQ(view.selectedText().size(), line.size());
}

}  // namespace
