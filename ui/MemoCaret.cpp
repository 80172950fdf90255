// MemoView's caret and selection: keys, mouse (with a timed scroll while a drag is held outside), blink, copy, PRIMARY.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cstring>
#include <limits>

#include "ClipboardText.h"
#include "MemoPrompt.h"
#include "MemoView.h"

namespace {

// The pause between two scroll steps of a held drag: 50 ms makes 20 steps a second.
constexpr int kDragScrollMilliseconds = 50;

}  // namespace

// Called once caret_ and anchor_ have their final values, since it reports them as they stand. The
// accessibility events are built only while a client is listening, because working out an offset
// walks all lines before the position.
void MemoView::caretChanged() {
    if (QAccessible::isActive()) {
        // Offsets as the accessible interface counts them: a character per line break.
        auto offset = [this](Position at) {
            std::size_t n = at.column;
            for (std::size_t line = 0; line < at.line && line < lines_.size(); ++line) n += lines_[line].size() + 1;
            return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
        };
        if (hasSelection()) {
            QAccessibleTextSelectionEvent selected(this, offset(std::min(anchor_, caret_)),
                                                   offset(std::max(anchor_, caret_)));
            // The range is given from low to high, so the caret is reported separately; it may be
            // at either end.
            selected.setCursorPosition(offset(caret_));
            QAccessible::updateAccessibility(&selected);
        } else {
            QAccessibleTextCursorEvent moved(this, offset(caret_));
            QAccessible::updateAccessibility(&moved);
        }
    }
    if (onCaretMoved) onCaretMoved();
}

// The common path of keyboard and programmed moves. The position must already be within the lines;
// setCaret clips, this does not. atRowEnd settles which row shows a caret at a wrap: with 80
// columns, column 80 is both the end of one row and the start of the next.
void MemoView::moveCaret(Position position, bool extend, bool atRowEnd, bool centre) {
    caret_ = position;
    if (!extend) anchor_ = position;
    caretAtRowEnd_ = atRowEnd;
    // Uses the caret and its row-end flag, so both have to be set before this.
    scrollToRow(rowOf(caret_, caretAtRowEnd_), centre);
    restartBlink();
    if (extend) offerPrimarySelection();
    caretChanged();
}

void MemoView::setCaret(Position position, bool extend) {
    // Without lines there is no valid position, and size() - 1 below would wrap.
    if (lines_.empty()) return;
    position.line = std::min(position.line, lines_.size() - 1);
    position.column = std::min(position.column, lines_[position.line].size());
    moveCaret(position, extend, false);
}

template <class F>
void MemoView::forEachPiece(Position from, Position to, F piece) const {
    if (from >= to || lines_.empty()) return;
    for (std::size_t line = from.line; line <= to.line && line < lines_.size(); ++line) {
        const std::size_t begin = line == from.line ? std::min(from.column, lines_[line].size()) : 0;
        const std::size_t end = line == to.line ? std::min(to.column, lines_[line].size()) : lines_[line].size();
        if (line != from.line) piece("\n", 1);
        piece(lines_[line].data() + begin, end - std::min(begin, end));
    }
}

// Counts with the same walk that copies the selection, line breaks included, so the buffers sized
// by it fit exactly.
std::size_t MemoView::selectionSize() const {
    std::size_t size = 0;
    forEachPiece(std::min(anchor_, caret_), std::max(anchor_, caret_),
                 [&size](const char*, std::size_t n) { size += n; });
    return size;
}

std::string MemoView::textBetween(Position from, Position to) const {
    std::string text;
    forEachPiece(from, to, [&text](const char* piece, std::size_t n) { text.append(piece, n); });
    return text;
}

std::string MemoView::selectedText() const {
    std::string text;
    // Reserving the exact size avoids growing the string, which for a very long text would hold
    // old and new copies at once.
    text.reserve(selectionSize());
    forEachPiece(std::min(anchor_, caret_), std::max(anchor_, caret_),
                 [&text](const char* piece, std::size_t n) { text.append(piece, n); });
    return text;
}

QByteArray MemoView::selectedBytes() const {
    // The buffer starts without contents, which is right only because the walk below fills exactly
    // selectionSize() bytes.
    QByteArray bytes(static_cast<qsizetype>(selectionSize()), Qt::Uninitialized);
    char* out = bytes.data();
    forEachPiece(std::min(anchor_, caret_), std::max(anchor_, caret_), [&out](const char* piece, std::size_t n) {
        std::memcpy(out, piece, n);
        out += n;
    });
    return bytes;
}

// Prepares a save without writing. The pieces point into lines_, so the lines must stay unchanged
// until the job has run; the job keeps its own copy of the list of pieces.
TSaveJob MemoView::saveJob(const std::string& path, bool selectionOnly) const {
    // Static because the job refers to it after this function has returned.
    static const char newline = '\n';
    std::vector<TextPiece> pieces;
    if (selectionOnly) {
        forEachPiece(std::min(anchor_, caret_), std::max(anchor_, caret_),
                     [&pieces](const char* piece, std::size_t n) { pieces.push_back({piece, n}); });
        // A saved selection ends with a line break of its own, but an empty one gives an empty
        // file.
        if (hasSelection()) pieces.push_back({&newline, 1});
    } else {
        // Two pieces for each line, its text and its break.
        pieces.reserve(2 * lines_.size());
        for (const std::string& text : lines_) {
            pieces.push_back({text.data(), text.size()});
            pieces.push_back({&newline, 1});
        }
    }
    // The size lets the job state its length before writing: for the whole memo with lines "ab"
    // and "c" it is 3 + 2 = 5 bytes.
    std::uint64_t size = 0;
    for (const TextPiece& piece : pieces) size += piece.size;
    return {path, size, [path, pieces](const TWriteControl& control) { WriteTextFile(path, pieces, control); }};
}

// Runs the same job on the spot, so both ways of saving write the same bytes.
void MemoView::saveTo(const std::string& path, bool selectionOnly) const { saveJob(path, selectionOnly).write({}); }

// Sets the ends directly and not through moveCaret, so the view stays where it is and does not
// jump to the end of the text.
void MemoView::selectAll() {
    anchor_ = Position{};
    caret_ = endPosition();
    caretAtRowEnd_ = false;
    viewport()->update();
    offerPrimarySelection();
    caretChanged();
}

void MemoView::copy() const {
    if (!hasSelection()) return;
    // The bytes are taken now, so later changes of the selection do not alter what was copied. The
    // clipboard takes ownership of the object. Without a selection the earlier contents stay.
    QApplication::clipboard()->setMimeData(new ClipboardText([bytes = selectedBytes()] { return bytes; }));
}

// Unlike copy, this hands over a function that reads the selection when it is called, so offering
// a huge selection copies nothing. Platforms without a PRIMARY selection are skipped.
void MemoView::offerPrimarySelection() {
    QClipboard* clipboard = QApplication::clipboard();
    if (!hasSelection() || !clipboard->supportsSelection()) return;
    // The clipboard may hold this object longer than the view exists; QPointer then turns null and
    // the answer is empty.
    clipboard->setMimeData(new ClipboardText([view = QPointer<MemoView>(this)] {
                               return view ? view->selectedBytes() : QByteArray();
                           }),
                           QClipboard::Selection);
}

// Makes the caret visible at once and starts a new blink period, so it does not vanish while
// moving. Also asks for the repaint that callers such as moveCaret and mousePressEvent rely on to
// show a changed selection.
void MemoView::restartBlink() {
    caretShown_ = true;
    // The flash time covers one on and one off phase, hence the half: 1000 ms toggles every 500.
    // Zero or less means a caret that does not blink.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
    viewport()->update();
}

void MemoView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void MemoView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The focus is gone by now, so this stops the blinking.
    restartBlink();
}

void MemoView::timerEvent(QTimerEvent* event) {
    // Each tick repeats the drag at the last known mouse point, so scrolling goes on while the
    // mouse is held still.
    if (event->timerId() == dragScroll_.timerId()) return dragTo(dragPoint_);
    if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update();
}

// Commands that need no caret come first, so they also work in an empty memo. The remaining keys
// only work out a target position, and moveCaret at the end carries it out.
void MemoView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) return selectAll();
    if (event->matches(QKeySequence::Copy)) return copy();
    if (event->matches(QKeySequence::Undo)) return undo();
    // Escape closes an open prompt only while the memo is not busy; otherwise it falls through to
    // the default handling.
    if (event->key() == Qt::Key_Escape && !busy_ && (findBar_->isVisible() || goToBox_->isVisible()))
        return closePrompts();
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QRectF cell = lines_.empty() ? QRectF() : cellRect(caret_);
        // The menu opens at the caret when its cell is in view, else near the top left corner.
        const QPoint at = viewport()->rect().contains(cell.center().toPoint()) ? cell.bottomLeft().toPoint()
                                                                                : QPoint(kMargin, kMargin);
        return showContextMenu(viewport()->mapToGlobal(at));
    }
    // From here on the code reads the caret's line, so at least one must exist.
    if (lines_.empty()) return QAbstractScrollArea::keyPressEvent(event);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool wholeMemo = event->modifiers() & Qt::ControlModifier;
    const std::int64_t row = rowOf(caret_, caretAtRowEnd_);
    // The caret's place within its row, which vertical moves keep: column 95 in a row starting at
    // 80 is cell 15.
    const std::size_t cell = caret_.column - rowOffset(row);
    bool atRowEnd = false;
    auto toRow = [&](std::int64_t target, std::size_t at) {
        // Targets outside the text stop at the first or last row, and atRowEnd is set to match the
        // position found.
        return positionInRow(std::clamp<std::int64_t>(target, 0, rowCount() - 1), at, &atRowEnd);
    };
    Position to = caret_;
    switch (event->key()) {
        case Qt::Key_Left:
            // Without Shift, a selection collapses to its near end and the caret goes no further.
            // At column 0 the caret goes to the end of the line before.
            if (!extend && hasSelection())
                to = std::min(anchor_, caret_);
            else if (caret_.column > 0)
                to.column = caret_.column - 1;
            else if (caret_.line > 0)
                to = {caret_.line - 1, lines_[caret_.line - 1].size()};
            break;
        case Qt::Key_Right:
            // The mirror of Left: collapses to the far end, and passes from the end of a line to
            // the start of the next.
            if (!extend && hasSelection())
                to = std::max(anchor_, caret_);
            else if (caret_.column < lines_[caret_.line].size())
                to.column = caret_.column + 1;
            else if (caret_.line + 1 < lines_.size())
                to = {caret_.line + 1, 0};
            break;
        case Qt::Key_Up:
            to = toRow(row - 1, cell);
            break;
        case Qt::Key_Down:
            to = toRow(row + 1, cell);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const int page = event->key() == Qt::Key_PageUp ? -visibleRows() : visibleRows();
            // View and caret move by the same number of rows, so away from the ends of the text
            // the caret keeps its height in the window.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
            to = toRow(row + page, cell);
            break;
        }
        case Qt::Key_Home:
            // Without Ctrl, Home and End work on the visual row, not on the whole line, which may
            // wrap over many rows.
            to = wholeMemo ? Position{} : toRow(row, 0);
            break;
        case Qt::Key_End:
            to = wholeMemo ? endPosition() : toRow(row, static_cast<std::size_t>(columns_));
            if (wholeMemo) atRowEnd = false;
            break;
        default:
            // Keys not handled here go to the base class, and the caret stays where it is.
            return QAbstractScrollArea::keyPressEvent(event);
    }
    moveCaret(to, extend, atRowEnd);
}

void MemoView::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects; the middle one pastes nowhere: the text is read-only.
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    bool atRowEnd = false;
    const Position at = positionAt(event->position().toPoint(), &atRowEnd);
    caret_ = at;
    caretAtRowEnd_ = atRowEnd;
    // With Shift the old anchor stays, so the click extends the selection to the point. PRIMARY is
    // offered only on release, when the selection is settled.
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
    dragging_ = true;
    restartBlink();
    caretChanged();
}

void MemoView::dragTo(QPoint point) {
    // Past the top or bottom edge the view scrolls a row a tick, more the farther the mouse is.
    const int height = viewport()->height();
    // Signed distance past the edge: with a height of 300, y = -5 gives -5, y = 299 gives 0 and y
    // = 300 gives 1.
    const int beyond = point.y() < 0 ? point.y() : point.y() >= height ? point.y() - height + 1 : 0;
    if (beyond != 0) {
        // With rows 16 pixels high, 40 pixels outside scroll 40 / 16 + 1 = 3 rows a step, and at
        // most one page.
        const int rows = std::clamp(std::abs(beyond) / rowHeight_ + 1, 1, visibleRows());
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + (beyond < 0 ? -rows : rows));
        // A running timer is left alone, as restarting it would delay the next step.
        if (!dragScroll_.isActive()) dragScroll_.start(kDragScrollMilliseconds, this);
    } else {
        dragScroll_.stop();
    }
    // The caret on the row at the edge the mouse is past: in view, as the view scrolls on.
    caret_ = positionAt({point.x(), std::clamp(point.y(), 0, visibleRows() * rowHeight_ - 1)}, &caretAtRowEnd_);
    viewport()->update();
    caretChanged();
}

void MemoView::mouseMoveEvent(QMouseEvent* event) {
    // Ignores moves with the button held when no press here began a drag.
    if (!(event->buttons() & Qt::LeftButton) || !dragging_) return;
    dragPoint_ = event->position().toPoint();
    // Moving outside only restarts nothing: the timer scrolls at its own pace.
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    // While the timer runs, a move only brings the caret to the new point. Going through dragTo
    // would scroll with every mouse event, so the speed would depend on how much the mouse shakes.
    // The first move outside does go through dragTo, which scrolls once and starts the timer.
    if (outside && dragScroll_.isActive()) {
        caret_ = positionAt({dragPoint_.x(), std::clamp(dragPoint_.y(), 0, visibleRows() * rowHeight_ - 1)},
                            &caretAtRowEnd_);
        viewport()->update();
        return caretChanged();
    }
    dragTo(dragPoint_);
}

void MemoView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    // Without this the view would go on scrolling after the button is up.
    dragScroll_.stop();
    // Offered once for the whole drag; after a plain click there is no selection and nothing is
    // offered.
    offerPrimarySelection();
}

void MemoView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click selects the whole line: one result.
    event->accept();
    if (event->button() != Qt::LeftButton || lines_.empty()) return;
    bool atRowEnd = false;
    const Position at = positionAt(event->position().toPoint(), &atRowEnd);
    // The selection runs from column 0 to the line's end without its break, across all rows it
    // wraps to. The view is not scrolled, so the clicked row stays put even when the caret ends up
    // far below. dragging_ was cleared by the release of the first click, so moving the mouse now
    // does not change the selection.
    anchor_ = {at.line, 0};
    caret_ = {at.line, lines_[at.line].size()};
    caretAtRowEnd_ = false;
    restartBlink();
    offerPrimarySelection();
    caretChanged();
}
