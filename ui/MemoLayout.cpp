// MemoView's layout and hit-testing: rows cut by arithmetic on the line lengths, every cell the font's own advance.
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

#include "MemoPrompt.h"
#include "MemoView.h"

// Sets the cell size that relayout and positionAt divide by, so it has to run before relayout when
// the font changes. The minimum of 1 keeps both divisors above zero.
void MemoView::measureFont() {
    // The advance the text is drawn with, unrounded: a 6.6-pixel digit is 6.6 pixels
    // here too, so the caret, the selection and the mouse stay on the digits.
    const QFontMetricsF metrics(font(), viewport());
    advance_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = metrics.ascent();
}

// Rebuilds rowStart_, where entry i is the first row of line i and one further entry holds the
// total. With 10 columns, lines of 25, 0 and 10 characters give 0, 3, 4, 5: an empty line still
// takes a row. addLine extends the same table by itself, so both must count rows alike.
void MemoView::relayout() {
    const qreal room = viewport()->width() - 2 * kMargin;
    // A hair of slack against rounding: a row that fits exactly is not cut short.
    columns_ = std::max(1, static_cast<int>(std::floor(room / advance_ + 1e-6)));
    rowStart_.assign(1, 0);
    rowStart_.reserve(lines_.size() + 1);
    for (const std::string& text : lines_) {
        const std::int64_t length = static_cast<std::int64_t>(text.size());
        rowStart_.push_back(rowStart_.back() + std::max<std::int64_t>(1, (length + columns_ - 1) / columns_));
    }
    updateScrollRange();
}

void MemoView::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const std::int64_t maximum = std::max<std::int64_t>(0, rowCount() - visibleRows());
    // Rows are counted in 64 bits but the bar in int, so the range stops at the largest int
    // instead of wrapping round.
    bar->setRange(0, static_cast<int>(std::min<std::int64_t>(maximum, std::numeric_limits<int>::max())));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
}

std::int64_t MemoView::firstVisibleRow() const { return verticalScrollBar()->value(); }

int MemoView::visibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

bool MemoView::isVisible(Position position) const {
    const std::int64_t row = rowOf(position, position == caret_ && caretAtRowEnd_);
    return row >= firstVisibleRow() && row < firstVisibleRow() + visibleRows();
}

std::size_t MemoView::lineOfRow(std::int64_t row) const {
    const auto next = std::upper_bound(rowStart_.begin(), rowStart_.end(), row);
    return static_cast<std::size_t>(next - rowStart_.begin() - 1);
}

std::size_t MemoView::rowOffset(std::int64_t row) const {
    return static_cast<std::size_t>(row - rowStart_[lineOfRow(row)]) * static_cast<std::size_t>(columns_);
}

// An offset between two rows belongs to both, and atRowEnd picks the upper one: with 10 columns,
// offset 20 of a 25-character line is on its row 2, or on row 1 with the flag. In a 20-character
// line there is no row 2, so the final minimum keeps the line's end on row 1.
std::int64_t MemoView::rowOf(Position position, bool atRowEnd) const {
    if (lines_.empty()) return 0;
    const std::int64_t rows = rowStart_[position.line + 1] - rowStart_[position.line];
    std::int64_t index = static_cast<std::int64_t>(position.column / static_cast<std::size_t>(columns_));
    if (atRowEnd && index > 0 && position.column % static_cast<std::size_t>(columns_) == 0) --index;
    return rowStart_[position.line] + std::min(index, rows - 1);
}

// Sets atRowEnd when the column falls on the far edge of a full row, since rowOf would otherwise
// take that offset for the start of the next row.
MemoView::Position MemoView::positionInRow(std::int64_t row, std::size_t cell, bool* atRowEnd) const {
    const std::size_t line = lineOfRow(row);
    const std::size_t offset = rowOffset(row);
    const std::size_t column = std::min(lines_[line].size(), offset + cell);
    *atRowEnd = column > offset && column == offset + static_cast<std::size_t>(columns_);
    return {line, column};
}

MemoView::Position MemoView::endPosition() const {
    if (lines_.empty()) return {};
    return {lines_.size() - 1, lines_.back().size()};
}

MemoView::Position MemoView::positionAt(QPoint point, bool* atRowEnd) const {
    *atRowEnd = false;
    if (lines_.empty()) return {};
    // Division rounds toward zero, so a y of -5 would count as the first visible row; a point
    // above the view goes to the row before it instead.
    const std::int64_t row = firstVisibleRow() + (point.y() < 0 ? -1 : point.y() / rowHeight_);
    if (row < 0) return {};
    if (row >= rowCount()) return endPosition();
    // The nearest boundary between cells on the same grid the text is drawn on.
    const qreal cells = std::round((point.x() + 0.5 - kMargin) / advance_);
    const int cell = static_cast<int>(std::clamp<qreal>(cells, 0, columns_));
    return positionInRow(row, static_cast<std::size_t>(cell), atRowEnd);
}

MemoView::Position MemoView::positionAt(QPoint point) const {
    bool atRowEnd = false;
    return positionAt(point, &atRowEnd);
}

// In viewport coordinates, and possibly outside the view. An offset on the edge between two rows
// gets the lower row's first cell.
QRectF MemoView::cellRect(Position position) const {
    const std::int64_t row = rowOf(position);
    const std::size_t cell = position.column - rowOffset(row);
    return {cellX(cell), static_cast<qreal>((row - firstVisibleRow()) * rowHeight_), advance_,
            static_cast<qreal>(rowHeight_)};
}

MemoView::Position MemoView::viewBegin() const {
    if (lines_.empty()) return {};
    const std::int64_t row = firstVisibleRow();
    return {lineOfRow(row), rowOffset(row)};
}

MemoView::Position MemoView::viewEnd() const {
    if (lines_.empty()) return {};
    const std::int64_t row = std::min(rowCount(), firstVisibleRow() + visibleRows()) - 1;
    const std::size_t line = lineOfRow(row);
    return {line, std::min(lines_[line].size(), rowOffset(row) + static_cast<std::size_t>(columns_))};
}

void MemoView::scrollToRow(std::int64_t row, bool centre) {
    const std::int64_t first = firstVisibleRow();
    const bool inView = row >= first && row < first + visibleRows();
    // Moves as little as it can: with 10 rows in view from row 5, row 20 gives 11 and becomes the
    // bottom row, or gives 15 when centred.
    const std::int64_t target = inView        ? first
                                : centre      ? std::max<std::int64_t>(0, row - visibleRows() / 2)
                                : row < first ? row
                                              : row - visibleRows() + 1;
    verticalScrollBar()->setValue(
        static_cast<int>(std::min<std::int64_t>(target, std::numeric_limits<int>::max())));
}

void MemoView::scrollToTop(Position top) {
    if (lines_.empty()) return;
    // Only the line index needs cutting here; for a column past the end, rowOf stops at the line's
    // last row.
    top.line = std::min(top.line, lines_.size() - 1);
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::int64_t>(rowOf(top), std::numeric_limits<int>::max())));
}

void MemoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Keep the first line in view where it was: the row of the same character.
    const Position top = viewBegin();
    // The top character had to be read from the old rows first. If it was at offset 40 and the
    // columns go from 10 to 16, the view now starts at the line's row 2, offset 32.
    relayout();
    scrollToTop(top);
    placeBars();
}

void MemoView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        const Position top = viewBegin();
        measureFont();
        relayout();
        scrollToTop(top);
        viewport()->update();
    }
}

void MemoView::placeBars() {
    MemoPrompt* open = nullptr;
    for (const CommandBar& bar : commandBars_)
        if (!bar.prompt->isHidden()) open = bar.prompt;
    MemoPrompt* topBar = !findBar_->isHidden() ? findBar_ : !goToBox_->isHidden() ? goToBox_ : nullptr;
    const int width = viewport()->width();
    auto heightOf = [width](MemoPrompt* bar) {
        return !bar ? 0 : bar->hasHeightForWidth() ? bar->heightForWidth(width) : bar->sizeHint().height();
    };
    const int top = heightOf(topBar), bottom = heightOf(open);
    // New margins resize the viewport, which leads back here through resizeEvent; the comparison
    // ends that round once the heights agree.
    if (viewportMargins().top() != top || viewportMargins().bottom() != bottom) {
        const bool caretInView = !lines_.empty() && isVisible(caret_);
        setViewportMargins(0, top, 0, bottom);
        if (caretInView) scrollToRow(rowOf(caret_, caretAtRowEnd_));
    }
    // Read after the margins are set, because the bars fill the strips that the margins leave
    // above and below the viewport.
    const QRect area = viewport()->geometry();
    if (topBar) topBar->setGeometry(area.left(), area.top() - top, area.width(), top);
    if (open) open->setGeometry(area.left(), area.bottom() + 1, area.width(), bottom);
}
