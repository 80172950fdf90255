// MemoView: wrapping by arithmetic, scrolling by key, selection by mouse and keyboard, copy.
#include "MemoView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <string>

namespace {

class MemoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFont font("Courier New");
        font.setPixelSize(11);
        view.setFont(font);
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint PointOf(int row, int column) const {
        // The middle of the row, at the left edge of the character cell.
        const QFontMetrics metrics(view.font());
        return {2 + column * metrics.horizontalAdvance('0'), row * metrics.height() + metrics.height() / 2};
    }

    MemoView view;
};

TEST_F(MemoViewTest, LongLinesWrapOverRowsAndResizeRewraps) {
    const int columns = view.columns();
    ASSERT_GT(columns, 10);
    view.addLine("");
    view.addLine(std::string(columns, '1'));
    view.addLine(std::string(columns + 1, '2'));
    view.addLine(std::string(10 * columns, '3'));
    EXPECT_EQ(view.lineCount(), 4);
    EXPECT_EQ(view.rowCount(), 1 + 1 + 2 + 10);

    view.resize(150, 200);
    const int narrow = view.columns();
    ASSERT_LT(narrow, columns);
    auto rows = [](int length, int perRow) { return length == 0 ? 1 : (length + perRow - 1) / perRow; };
    EXPECT_EQ(view.rowCount(),
              1 + rows(columns, narrow) + rows(columns + 1, narrow) + rows(10 * columns, narrow));

    view.clear();
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_EQ(view.rowCount(), 0);
}

TEST_F(MemoViewTest, KeysScrollByPageAndToEitherEnd) {
    view.addLine(std::string(1000 * view.columns(), '7'));
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(view.firstVisibleRow(), 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 900);
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), bar->maximum() - bar->pageStep());
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->pageStep());
}

TEST_F(MemoViewTest, SelectAllAndCopyJoinLinesWithNewlines) {
    view.addLine("Memo1");
    view.addLine("120");
    view.addLine(std::string(3 * view.columns() + 5, '9'));
    EXPECT_FALSE(view.hasSelection());
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    const std::string all = "Memo1\n120\n" + std::string(3 * view.columns() + 5, '9');
    EXPECT_EQ(view.selectedText(), all);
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
    EXPECT_EQ(view.selectedText(), digits.substr(2, static_cast<std::size_t>(columns) + 3));
}

TEST_F(MemoViewTest, DoubleClickSelectsTheWholeLine) {
    view.addLine("first");
    view.addLine("second");
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, PointOf(1, 1));
    EXPECT_EQ(view.selectedText(), "second");
}

TEST_F(MemoViewTest, ClearDropsTheSelection) {
    view.addLine("abc");
    view.selectAll();
    view.clear();
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.selectedText(), "");
    view.addLine("after");  // a new line after a cleared selection paints and selects normally
    view.selectAll();
    EXPECT_EQ(view.selectedText(), "after");
}

TEST_F(MemoViewTest, TenMillionCharacterLinePaintsAtBothEnds) {
    std::string line(10'000'000, '5');
    line.back() = '9';
    view.addLine(line);
    EXPECT_EQ(view.rowCount(), (10'000'000 + view.columns() - 1) / view.columns());
    EXPECT_FALSE(view.grab().isNull());
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_FALSE(view.grab().isNull());
    // The last row in view ends with the line's last character.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, PointOf(0, 0));
    EXPECT_EQ(view.selectedText().size(), line.size());
}

}  // namespace
