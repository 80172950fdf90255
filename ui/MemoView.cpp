// MemoView: row layout by arithmetic on line lengths, painting of the rows in view, caret, selection, find,
// save.
#include "MemoView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "ClipboardText.h"
#include "Dialogs.h"
#include "MemoPrompt.h"
#include "TextFile.h"

namespace {

constexpr int kMargin = 2;      // pixels between the frame and the text
constexpr int kCaretWidth = 2;  // pixels
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The place in needle of a byte that is rare in the memo's text (anything but
// a digit), or kNone. Searching for it with memchr skips over the digits.
std::size_t RareByte(const std::string& needle) {
    const auto at = std::find_if(needle.begin(), needle.end(), [](char c) { return c < '0' || c > '9'; });
    return at == needle.end() ? kNone : static_cast<std::size_t>(at - needle.begin());
}

// The first occurrence of needle in [data, data + size), or kNone.
std::size_t FindFirst(const char* data, std::size_t size, const std::string& needle) {
    const std::size_t length = needle.size(), rare = RareByte(needle);
    if (size < length) return kNone;
    if (rare == kNone) {
        const void* at = ::memmem(data, size, needle.data(), length);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - data) : kNone;
    }
    // Candidates start at [0, size - length]: their rare byte lies at [rare, size - length + rare].
    for (std::size_t from = rare; from <= size - length + rare;) {
        const void* hit = std::memchr(data + from, needle[rare], size - length + rare + 1 - from);
        if (!hit) return kNone;
        const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - rare;
        if (std::memcmp(data + start, needle.data(), length) == 0) return start;
        from = start + rare + 1;
    }
    return kNone;
}

// The last occurrence of needle in [data, data + size), or kNone: memrchr for
// a rare byte, else forward searches over blocks taken from the end, so the
// cost is that of the blocks up to the one holding the answer.
std::size_t FindLast(const char* data, std::size_t size, const std::string& needle) {
    const std::size_t length = needle.size(), rare = RareByte(needle);
    if (size < length) return kNone;
    if (rare != kNone) {
        for (std::size_t end = size - length + rare + 1;
             end > rare;) {  // rare bytes of candidates before end
            const void* hit = ::memrchr(data + rare, needle[rare], end - rare);
            if (!hit) return kNone;
            const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - rare;
            if (std::memcmp(data + start, needle.data(), length) == 0) return start;
            end = start + rare;
        }
        return kNone;
    }
    const std::size_t block = std::max<std::size_t>(std::size_t{1} << 16, 2 * length);
    for (std::size_t end = size; end >= length;) {
        const std::size_t begin = end > block ? end - block : 0;
        std::size_t last = kNone;
        for (std::size_t from = begin;;) {
            const std::size_t at = FindFirst(data + from, end - from, needle);
            if (at == kNone) break;
            last = from + at;
            from = last + 1;
        }
        if (last != kNone || begin == 0) return last;
        end = begin + length - 1;  // matches that start before this block
    }
    return kNone;
}

}  // namespace

MemoView::MemoView(QWidget* parent)
    : QAbstractScrollArea(parent),
      findBar_(new MemoPrompt(this, tr("Find:"), false,
                              [this](const std::string& text, bool shift) -> std::string {
                                  if (text.empty()) return tr("type digits to find").toStdString();
                                  return find(text, shift) ? "" : tr("not found").toStdString();
                              })),
      goToBox_(new MemoPrompt(this, tr("Go to place:"), true, [this](const std::string& text, bool) {
          std::size_t used = 0;
          long long place = 0;
          try {
              place = std::stoll(text, &used);
          } catch (const std::exception&) {
          }
          if (used == 0 || used != text.size()) return tr("type a whole number").toStdString();
          return goToPlace(place).value_or("");
      })) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    for (MemoPrompt* prompt : {findBar_, goToBox_})
        prompt->OnClose = [this] { setFocus(Qt::OtherFocusReason); };
    auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence::Find, [this] { openFind(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { openGoTo(); });
    shortcut(QKeySequence::Save, [this] { saveAs(false); });
    measureFont();
    relayout();
}

void MemoView::addLine(std::string text) {
    lines_.push_back(std::move(text));
    const std::int64_t length = static_cast<std::int64_t>(lines_.back().size());
    const std::int64_t rows = std::max<std::int64_t>(1, (length + columns_ - 1) / columns_);
    rowStart_.push_back(rowStart_.back() + rows);
    updateScrollRange();
    moveCaret(endPosition(), false, false);
}

void MemoView::clear() { takeLines(); }

std::vector<std::string> MemoView::takeLines() {
    std::vector<std::string> lines = std::exchange(lines_, {});
    anchor_ = caret_ = Position{};
    relayout();
    viewport()->update();
    if (onCaretMoved) onCaretMoved();
    return lines;
}

void MemoView::setLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    anchor_ = caret_ = Position{};
    relayout();
    viewport()->update();
    if (onCaretMoved) onCaretMoved();
}

std::int64_t MemoView::firstVisibleRow() const { return verticalScrollBar()->value(); }

int MemoView::visibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

bool MemoView::isVisible(Position position) const {
    const std::int64_t row = rowOf(position, position == caret_ && caretAtRowEnd_);
    return row >= firstVisibleRow() && row < firstVisibleRow() + visibleRows();
}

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

void MemoView::placePrompts() {
    const QRect area = viewport()->geometry();
    for (MemoPrompt* prompt : {findBar_, goToBox_}) {
        const int width = std::min(area.width() - 8, 340);
        prompt->setGeometry(area.right() - width - 4, area.top() + 4, width, prompt->sizeHint().height());
    }
}

std::size_t MemoView::lineOfRow(std::int64_t row) const {
    const auto next = std::upper_bound(rowStart_.begin(), rowStart_.end(), row);
    return static_cast<std::size_t>(next - rowStart_.begin() - 1);
}

std::int64_t MemoView::rowOf(Position position, bool atRowEnd) const {
    if (lines_.empty()) return 0;
    const std::int64_t rows = rowStart_[position.line + 1] - rowStart_[position.line];
    std::int64_t index = static_cast<std::int64_t>(position.column / static_cast<std::size_t>(columns_));
    if (atRowEnd && index > 0 && position.column % static_cast<std::size_t>(columns_) == 0) --index;
    return rowStart_[position.line] + std::min(index, rows - 1);
}

MemoView::Position MemoView::positionInRow(std::int64_t row, std::size_t cell, bool* atRowEnd) const {
    const std::size_t line = lineOfRow(row);
    const std::size_t rowOffset =
        static_cast<std::size_t>(row - rowStart_[line]) * static_cast<std::size_t>(columns_);
    const std::size_t column = std::min(lines_[line].size(), rowOffset + cell);
    *atRowEnd = column > rowOffset && column == rowOffset + static_cast<std::size_t>(columns_);
    return {line, column};
}

MemoView::Position MemoView::endPosition() const {
    if (lines_.empty()) return {};
    return {lines_.size() - 1, lines_.back().size()};
}

MemoView::Position MemoView::positionAt(QPoint point, bool* atRowEnd) const {
    *atRowEnd = false;
    if (lines_.empty()) return {};
    const std::int64_t row = firstVisibleRow() + (point.y() < 0 ? -1 : point.y() / rowHeight_);
    if (row < 0) return {};
    if (row >= rowCount()) return endPosition();
    const int cell = std::clamp((point.x() - kMargin + charWidth_ / 2) / charWidth_, 0, columns_);
    return positionInRow(row, static_cast<std::size_t>(cell), atRowEnd);
}

void MemoView::scrollToRow(std::int64_t row, bool centre) {
    const std::int64_t first = firstVisibleRow();
    const bool inView = row >= first && row < first + visibleRows();
    const std::int64_t target = inView        ? first
                                : centre      ? std::max<std::int64_t>(0, row - visibleRows() / 2)
                                : row < first ? row
                                              : row - visibleRows() + 1;
    verticalScrollBar()->setValue(
        static_cast<int>(std::min<std::int64_t>(target, std::numeric_limits<int>::max())));
}

void MemoView::moveCaret(Position position, bool extend, bool atRowEnd, bool centre) {
    caret_ = position;
    if (!extend) anchor_ = position;
    caretAtRowEnd_ = atRowEnd;
    scrollToRow(rowOf(caret_, caretAtRowEnd_), centre);
    restartBlink();
    if (extend) offerPrimarySelection();
    if (onCaretMoved) onCaretMoved();
}

void MemoView::setCaret(Position position, bool extend) {
    if (lines_.empty()) return;
    position.line = std::min(position.line, lines_.size() - 1);
    position.column = std::min(position.column, lines_[position.line].size());
    moveCaret(position, extend, false);
}

template <class F>
void MemoView::forEachSelectedPiece(F piece) const {
    const Position from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    if (from == to) return;
    for (std::size_t line = from.line; line <= to.line; ++line) {
        const std::size_t begin = line == from.line ? from.column : 0;
        const std::size_t end = line == to.line ? to.column : lines_[line].size();
        if (line != from.line) piece("\n", 1);
        piece(lines_[line].data() + begin, end - begin);
    }
}

std::size_t MemoView::selectionSize() const {
    std::size_t size = 0;
    forEachSelectedPiece([&size](const char*, std::size_t n) { size += n; });
    return size;
}

std::string MemoView::selectedText() const {
    std::string text;
    text.reserve(selectionSize());
    forEachSelectedPiece([&text](const char* piece, std::size_t n) { text.append(piece, n); });
    return text;
}

QByteArray MemoView::selectedBytes() const {
    QByteArray bytes(static_cast<qsizetype>(selectionSize()), Qt::Uninitialized);
    char* out = bytes.data();
    forEachSelectedPiece([&out](const char* piece, std::size_t n) {
        std::memcpy(out, piece, n);
        out += n;
    });
    return bytes;
}

void MemoView::selectAll() {
    anchor_ = Position{};
    caret_ = endPosition();
    caretAtRowEnd_ = false;
    viewport()->update();
    offerPrimarySelection();
    if (onCaretMoved) onCaretMoved();
}

void MemoView::copy() const {
    if (!hasSelection()) return;
    QApplication::clipboard()->setMimeData(new ClipboardText([bytes = selectedBytes()] { return bytes; }));
}

void MemoView::offerPrimarySelection() {
    QClipboard* clipboard = QApplication::clipboard();
    if (!hasSelection() || !clipboard->supportsSelection()) return;
    clipboard->setMimeData(new ClipboardText([view = QPointer<MemoView>(this)] {
                               return view ? view->selectedBytes() : QByteArray();
                           }),
                           QClipboard::Selection);
}

bool MemoView::find(const std::string& text, bool backward) {
    if (text.empty() || lines_.empty()) return false;
    const std::size_t length = text.size();
    auto select = [this, length](std::size_t line, std::size_t at) {
        moveCaret({line, at}, false, false, true);
        moveCaret({line, at + length}, true, false, true);
        return true;
    };
    const std::size_t count = lines_.size();
    if (!backward) {
        const Position from = std::max(anchor_, caret_);
        for (std::size_t line = from.line; line < count; ++line) {
            const std::size_t start = line == from.line ? from.column : 0;
            const std::string& s = lines_[line];
            if (const std::size_t at = FindFirst(s.data() + start, s.size() - start, text); at != kNone)
                return select(line, start + at);
        }
        for (std::size_t line = 0; line <= from.line; ++line) {  // from the top: up to the caret
            const std::string& s = lines_[line];
            const std::size_t limit =
                line == from.line ? std::min(s.size(), from.column + length - 1) : s.size();
            if (const std::size_t at = FindFirst(s.data(), limit, text); at != kNone) return select(line, at);
        }
        return false;
    }
    const Position from = std::min(anchor_, caret_);
    for (std::size_t line = from.line + 1; line-- > 0;) {
        const std::string& s = lines_[line];
        const std::size_t limit = line == from.line ? std::min(s.size(), from.column + length - 1) : s.size();
        if (const std::size_t at = FindLast(s.data(), limit, text); at != kNone) return select(line, at);
    }
    for (std::size_t line = count; line-- > from.line;) {  // from the bottom: down to the selection
        const std::size_t start = line == from.line ? from.column : 0;
        const std::string& s = lines_[line];
        if (const std::size_t at = FindLast(s.data() + start, s.size() - start, text); at != kNone)
            return select(line, start + at);
    }
    return false;
}

std::optional<std::string> MemoView::goToPlace(long long place) {
    if (lines_.empty()) return tr("the memo is empty").toStdString();
    if (place < 1) return tr("places start at 1").toStdString();
    const std::string& text = lines_[caret_.line];
    const void* point = std::memchr(text.data(), '.', text.size());
    const std::size_t first =
        point ? static_cast<std::size_t>(static_cast<const char*>(point) - text.data()) + 1 : 0;
    const std::size_t places = text.size() - first;
    if (static_cast<unsigned long long>(place) > places)
        return tr("this line has %1 %2")
            .arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(places)),
                 point ? tr("decimal places") : tr("digits"))
            .toStdString();
    moveCaret({caret_.line, first + static_cast<std::size_t>(place) - 1}, false, false, true);
    return std::nullopt;
}

void MemoView::saveTo(const std::string& path, bool selectionOnly) const {
    static const char newline = '\n';
    std::vector<TextPiece> pieces;
    if (selectionOnly) {
        forEachSelectedPiece([&pieces](const char* piece, std::size_t n) { pieces.push_back({piece, n}); });
        if (hasSelection()) pieces.push_back({&newline, 1});
    } else {
        pieces.reserve(2 * lines_.size());
        for (const std::string& text : lines_) {
            pieces.push_back({text.data(), text.size()});
            pieces.push_back({&newline, 1});
        }
    }
    WriteFileReplacing(path, pieces);
}

void MemoView::openFind() {
    goToBox_->hide();
    placePrompts();
    findBar_->open();
}

void MemoView::openGoTo() {
    findBar_->hide();
    placePrompts();
    goToBox_->open();
}

MemoPrompt* MemoView::addCommandBar(const QString& menuText, const QKeySequence& keys, const QString& caption,
                                    std::function<std::string(const std::string& text)> onEnter) {
    auto* bar = new MemoPrompt(this, caption, false,
                               [onEnter = std::move(onEnter)](const std::string& text, bool) { return onEnter(text); });
    bar->OnClose = [this] { setFocus(Qt::OtherFocusReason); };
    // Its showing and hiding (seen by the filter below) and its growing move the rows'
    // foot. (Not from within its own resize event: the layout would then take that
    // event's older size after the new one.)
    bar->OnResized = [this] { placeCommandBars(); };
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this, [this, bar] { openCommandBar(bar); });
    // The application's events: the keys open the bar from a text field too, whose own
    // binding for them (on X11, Ctrl+E is a line edit's End) would otherwise take them.
    if (commandBars_.empty()) qApp->installEventFilter(this);
    commandBars_.push_back({bar, menuText, keys});
    return bar;
}

void MemoView::openCommandBar(MemoPrompt* bar) {
    for (const CommandBar& other : commandBars_)
        if (other.prompt != bar) other.prompt->hide();
    bar->open();
}

void MemoView::placeCommandBars() {
    MemoPrompt* open = nullptr;
    for (const CommandBar& bar : commandBars_)
        if (!bar.prompt->isHidden()) open = bar.prompt;
    const int width = viewport()->width();
    const int height = !open                      ? 0
                       : open->hasHeightForWidth() ? open->heightForWidth(width)
                                                   : open->sizeHint().height();
    if (viewportMargins().bottom() != height) {
        const bool caretInView = !lines_.empty() && isVisible(caret_);
        setViewportMargins(0, 0, 0, height);
        if (caretInView) scrollToRow(rowOf(caret_, caretAtRowEnd_));
    }
    if (!open) return;
    const QRect area = viewport()->geometry();
    open->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
}

bool MemoView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window()) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const CommandBar& bar : commandBars_)
            if (bar.keys.matches(pressed) == QKeySequence::ExactMatch) {
                event->ignore();  // the shortcut's, not the field's
                return true;
            }
    }
    if ((type == QEvent::Show || type == QEvent::Hide) &&
        std::any_of(commandBars_.begin(), commandBars_.end(),
                    [watched](const CommandBar& bar) { return bar.prompt == watched; }))
        placeCommandBars();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void MemoView::saveAs(bool selectionOnly) {
    QFileDialog dialog(this, selectionOnly ? tr("Save Selection As") : tr("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        try {
            saveTo(dialog.selectedFiles().first().toStdString(), selectionOnly);
        } catch (const std::exception& error) {
            ShowErrorMessage(error.what());
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void MemoView::restartBlink() {
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
    viewport()->update();
}

void MemoView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& colours = palette();
    const Position from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    const std::int64_t caretRow = rowOf(caret_, caretAtRowEnd_);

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

        if (row == caretRow && hasFocus() && caretShown_ && !lines_.empty()) {
            const int x = kMargin + static_cast<int>(caret_.column - begin) * charWidth_;
            painter.fillRect(x - kCaretWidth / 2, y, kCaretWidth, rowHeight_, colours.color(QPalette::Text));
        }
    }
    if (hasFocus()) {  // the focus frame
        painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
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
    placePrompts();
    placeCommandBars();
}

void MemoView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        relayout();
        viewport()->update();
    }
}

void MemoView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void MemoView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    restartBlink();
}

void MemoView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update();
}

void MemoView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) return selectAll();
    if (event->matches(QKeySequence::Copy)) return copy();
    if (lines_.empty()) return QAbstractScrollArea::keyPressEvent(event);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool wholeMemo = event->modifiers() & Qt::ControlModifier;
    const std::int64_t row = rowOf(caret_, caretAtRowEnd_);
    const std::size_t cell = caret_.column - static_cast<std::size_t>(row - rowStart_[caret_.line]) *
                                                 static_cast<std::size_t>(columns_);
    bool atRowEnd = false;
    auto toRow = [&](std::int64_t target, std::size_t at) {
        return positionInRow(std::clamp<std::int64_t>(target, 0, rowCount() - 1), at, &atRowEnd);
    };
    Position to = caret_;
    switch (event->key()) {
        case Qt::Key_Left:
            if (!extend && hasSelection())
                to = std::min(anchor_, caret_);
            else if (caret_.column > 0)
                to.column = caret_.column - 1;
            else if (caret_.line > 0)
                to = {caret_.line - 1, lines_[caret_.line - 1].size()};
            break;
        case Qt::Key_Right:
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
            verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
            to = toRow(row + page, cell);
            break;
        }
        case Qt::Key_Home:
            to = wholeMemo ? Position{} : toRow(row, 0);
            break;
        case Qt::Key_End:
            to = wholeMemo ? endPosition() : toRow(row, static_cast<std::size_t>(columns_));
            if (wholeMemo) atRowEnd = false;
            break;
        default:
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
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
    restartBlink();
    if (onCaretMoved) onCaretMoved();
}

void MemoView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls one row at a time.
    if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (point.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    caret_ = positionAt(point, &caretAtRowEnd_);
    viewport()->update();
    if (onCaretMoved) onCaretMoved();
}

void MemoView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) offerPrimarySelection();
}

void MemoView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click selects the whole line: one result.
    event->accept();
    if (event->button() != Qt::LeftButton || lines_.empty()) return;
    bool atRowEnd = false;
    const Position at = positionAt(event->position().toPoint(), &atRowEnd);
    anchor_ = {at.line, 0};
    caret_ = {at.line, lines_[at.line].size()};
    caretAtRowEnd_ = false;
    restartBlink();
    offerPrimarySelection();
    if (onCaretMoved) onCaretMoved();
}

void MemoView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), [this] { copy(); });
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* selectAllAction = menu.addAction(tr("Select &All"), [this] { selectAll(); });
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!lines_.empty());
    menu.addSeparator();
    for (const CommandBar& bar : commandBars_)
        menu.addAction(bar.menuText, [this, prompt = bar.prompt] { openCommandBar(prompt); })->setShortcut(bar.keys);
    if (!commandBars_.empty()) menu.addSeparator();
    QAction* saveAction = menu.addAction(tr("&Save As…"), [this] { saveAs(false); });
    saveAction->setShortcut(QKeySequence::Save);
    menu.addAction(tr("Save Se&lection As…"), [this] { saveAs(true); })->setEnabled(hasSelection());
    if (!options_.empty()) menu.addSeparator();
    for (QAction* option : options_) menu.addAction(option);
    menu.exec(event->globalPos());
}

QAction* MemoView::addOption(const QString& text) {
    auto* option = new QAction(text, this);
    option->setCheckable(true);
    options_.push_back(option);
    return option;
}
