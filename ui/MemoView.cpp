// MemoView: row layout by arithmetic on line lengths, painting of the rows in view, selection and copy.
#include "MemoView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int kMargin = 2;  // pixels between the frame and the text

}  // namespace

MemoView::MemoView(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    measureFont();
    relayout();
}

void MemoView::addLine(std::string text) {
    lines_.push_back(std::move(text));
    const std::int64_t length = static_cast<std::int64_t>(lines_.back().size());
    const std::int64_t rows = std::max<std::int64_t>(1, (length + columns_ - 1) / columns_);
    rowStart_.push_back(rowStart_.back() + rows);
    updateScrollRange();
    viewport()->update();
}

void MemoView::clear() { takeLines(); }

std::vector<std::string> MemoView::takeLines() {
    std::vector<std::string> lines = std::exchange(lines_, {});
    anchor_ = caret_ = Position{};
    relayout();
    viewport()->update();
    return lines;
}

void MemoView::setLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    anchor_ = caret_ = Position{};
    relayout();
    viewport()->update();
}

std::int64_t MemoView::firstVisibleRow() const { return verticalScrollBar()->value(); }

int MemoView::visibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

void MemoView::measureFont() {
    const QFontMetrics metrics(font());
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = std::max(1, metrics.height());
    ascent_ = metrics.ascent();
}

void MemoView::relayout() {
    columns_ = std::max(1, (viewport()->width() - 2 * kMargin) / charWidth_);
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
    bar->setRange(0, static_cast<int>(std::min<std::int64_t>(maximum, std::numeric_limits<int>::max())));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
}

std::size_t MemoView::lineOfRow(std::int64_t row) const {
    const auto next = std::upper_bound(rowStart_.begin(), rowStart_.end(), row);
    return static_cast<std::size_t>(next - rowStart_.begin() - 1);
}

MemoView::Position MemoView::endPosition() const {
    if (lines_.empty()) return {};
    return {lines_.size() - 1, lines_.back().size()};
}

MemoView::Position MemoView::positionAt(QPoint point) const {
    if (lines_.empty()) return {};
    const std::int64_t row = firstVisibleRow() + (point.y() < 0 ? -1 : point.y() / rowHeight_);
    if (row < 0) return {};
    if (row >= rowCount()) return endPosition();
    const std::size_t line = lineOfRow(row);
    const std::size_t rowOffset =
        static_cast<std::size_t>(row - rowStart_[line]) * static_cast<std::size_t>(columns_);
    const int column = std::clamp((point.x() - kMargin + charWidth_ / 2) / charWidth_, 0, columns_);
    return {line, std::min(lines_[line].size(), rowOffset + static_cast<std::size_t>(column))};
}

std::string MemoView::selectedText() const {
    const Position from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    if (from == to) return {};
    if (from.line == to.line) return lines_[from.line].substr(from.column, to.column - from.column);
    std::string text = lines_[from.line].substr(from.column);
    for (std::size_t line = from.line + 1; line < to.line; ++line) (text += '\n') += lines_[line];
    return (text += '\n') += lines_[to.line].substr(0, to.column);
}

void MemoView::selectAll() {
    anchor_ = Position{};
    caret_ = endPosition();
    viewport()->update();
}

void MemoView::copy() const {
    if (!hasSelection()) return;
    const std::string text = selectedText();
    QApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MemoView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& colours = palette();
    const Position from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);

    const std::int64_t first = firstVisibleRow();
    const std::int64_t last = std::min(rowCount(), first + visibleRows() + 1);
    for (std::int64_t row = first; row < last; ++row) {
        const std::size_t line = lineOfRow(row);
        const std::string& text = lines_[line];
        const std::size_t begin = std::min(text.size(), static_cast<std::size_t>(row - rowStart_[line]) *
                                                            static_cast<std::size_t>(columns_));
        const std::size_t end = std::min(text.size(), begin + static_cast<std::size_t>(columns_));
        const int y = static_cast<int>(row - first) * rowHeight_;

        // The selected part of this row, as character offsets in the line.
        std::size_t selBegin = end, selEnd = end;
        if (from != to && Position{line, end} > from && Position{line, begin} < to) {
            selBegin = line == from.line ? std::max(begin, from.column) : begin;
            selEnd = line == to.line ? std::min(end, to.column) : end;
            // A selection that runs on past the end of this line shows one cell for the line break.
            const bool breakSelected = to.line > line && end == text.size();
            const int cells = static_cast<int>(selEnd - selBegin) + (breakSelected ? 1 : 0);
            painter.fillRect(kMargin + static_cast<int>(selBegin - begin) * charWidth_, y, cells * charWidth_,
                             rowHeight_, colours.highlight());
        }
        auto draw = [&](std::size_t a, std::size_t b, const QColor& colour) {
            if (a >= b) return;
            painter.setPen(colour);
            painter.drawText(kMargin + static_cast<int>(a - begin) * charWidth_, y + ascent_,
                             QString::fromUtf8(text.data() + a, static_cast<qsizetype>(b - a)));
        };
        draw(begin, selBegin, colours.color(QPalette::Text));
        draw(selBegin, selEnd, colours.color(QPalette::HighlightedText));
        draw(selEnd, end, colours.color(QPalette::Text));
    }
}

void MemoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Keep the first line in view where it was: the row of the same character.
    const std::int64_t oldRow = firstVisibleRow();
    const std::size_t line = rowStart_.size() > 1 ? lineOfRow(oldRow) : 0;
    const std::int64_t offset = rowStart_.size() > 1 ? (oldRow - rowStart_[line]) * columns_ : 0;
    relayout();
    if (rowStart_.size() > 1)
        verticalScrollBar()->setValue(static_cast<int>(rowStart_[line] + offset / columns_));
}

void MemoView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        relayout();
        viewport()->update();
    }
}

void MemoView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->key() == Qt::Key_PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (event->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (event->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (event->key() == Qt::Key_Home) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->key() == Qt::Key_End) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void MemoView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    caret_ = positionAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
    viewport()->update();
}

void MemoView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls one row at a time.
    if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (point.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    caret_ = positionAt(point);
    viewport()->update();
}

void MemoView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click selects the whole line: one result.
    if (event->button() != Qt::LeftButton || lines_.empty()) return;
    const Position at = positionAt(event->position().toPoint());
    anchor_ = {at.line, 0};
    caret_ = {at.line, lines_[at.line].size()};
    viewport()->update();
}

void MemoView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), [this] { copy(); });
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* selectAllAction = menu.addAction(tr("Select &All"), [this] { selectAll(); });
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!lines_.empty());
    menu.exec(event->globalPos());
}
