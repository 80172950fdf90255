// MemoAccessible: QAccessibleWidget with QAccessibleTextInterface over a MemoView, offsets mapped to line and column.
#include "MemoAccessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>
#include <limits>

#include "MemoView.h"

namespace {

// Presents a MemoView to assistive tools as one long read-only text addressed by int offsets,
// while the view itself works with line and column. Requests come in as offsets, PositionOf turns
// them into positions for the view, and OffsetOf turns the view's answers back; both count one
// character for each line break, so they have to change together. Unit cuts the text into
// characters or visual rows for the before, at and after queries. No text is stored here: every
// call reads the view's current lines, caret and anchor. InstallMemoAccessible registers the
// factory through which Qt creates these objects.
class MemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MemoAccessible(MemoView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The text interface is a second base class, so the cast yields the address of that part;
        // handing out the plain object pointer as void* would give Qt the wrong address.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        // Starts from the widget's own state, so focus, visibility and the like are kept.
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        state.editable = false;
        return state;
    }

    // Beyond kMaxValue characters the value is empty, and the text has to be fetched by range
    // through the text interface.
    QString text(QAccessible::Text kind) const override {
        // The value is the whole text while it is of a size a reader can take in one piece.
        if (kind == QAccessible::Value) return characterCount() <= kMaxValue ? text(0, characterCount()) : QString();
        return QAccessibleWidget::text(kind);
    }

    // The text interface.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // The memo has at most one selection, number 0; any other index reports the empty range 0
        // to 0. The caret may stand before the anchor, so the two are put in order first.
        if (index != 0 || !view()->hasSelection()) return;
        *start = OffsetOf(std::min(view()->anchor(), view()->caret()));
        *end = OffsetOf(std::max(view()->anchor(), view()->caret()));
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    // With room for only one selection, adding one replaces the present one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        // Setting the caret to where it already is, without extending, brings the anchor to it and
        // so clears the selection.
        if (index == 0) view()->setCaret(view()->caret());
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        // The first call puts both anchor and caret at start, the second moves only the caret.
        // Swapping them would leave the caret at the other end.
        view()->setCaret(PositionOf(start));
        view()->setCaret(PositionOf(end), true);
    }
    int cursorPosition() const override { return OffsetOf(view()->caret()); }
    void setCursorPosition(int position) override { view()->setCaret(PositionOf(position)); }
    QString text(int start, int end) const override {
        // A negative end means up to the end of the text.
        if (end < 0) end = characterCount();
        if (start >= end) return {};
        return QString::fromStdString(view()->textBetween(PositionOf(start), PositionOf(end)));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        int s = 0, e = 0;
        Unit(offset, boundary, &s, &e);
        // The unit before is the one holding the character just before this unit's start, so
        // nothing precedes a unit that starts at 0.
        if (s == 0) return *start = *end = 0, QString();
        return textAtOffset(s - 1, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        int s = 0, e = 0;
        Unit(offset, boundary, &s, &e);
        // A unit that reaches the end of the text has nothing after it; otherwise its end is the
        // first offset of the next one.
        if (e >= characterCount()) return *start = *end = characterCount(), QString();
        return textAtOffset(e == s ? e + 1 : e, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        Unit(offset, boundary, start, end);
        return text(*start, *end);
    }
    // Lines "ab" and "c" count 3 + 2 - 1 = 4, as the last line has no break after it; a memo
    // without lines counts 0. The lines are walked on each call, so the cost grows with their
    // number.
    int characterCount() const override {
        std::size_t count = 0;
        for (const std::string& line : view()->lines()) count += line.size() + 1;
        return Clamp(count == 0 ? 0 : count - 1);
    }
    QRect characterRect(int offset) const override {
        const QRectF cell = view()->cellRect(PositionOf(offset));
        // Cells are measured in the viewport, while accessibility expects screen coordinates.
        return QRect(view()->viewport()->mapToGlobal(cell.topLeft().toPoint()), cell.size().toSize());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // A point outside the viewport is over no character, which the interface expresses as -1.
        if (!view()->viewport()->rect().contains(local)) return -1;
        return OffsetOf(view()->positionAt(local));
    }
    void scrollToSubstring(int start, int) override {
        const MemoView::Position anchor = view()->anchor(), caret = view()->caret();
        view()->setCaret(PositionOf(start));  // brings it into view
        view()->setCaret(anchor);
        view()->setCaret(caret, true);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    static constexpr int kMaxValue = 1 << 20;

    // The cast holds because MemoFactory creates this object only for a MemoView.
    MemoView* view() const { return static_cast<MemoView*>(widget()); }
    // The interface counts in int, so larger sizes stop at the greatest int and do not wrap to
    // negative numbers.
    static int Clamp(std::size_t value) {
        return static_cast<int>(std::min<std::size_t>(value, std::numeric_limits<int>::max()));
    }
    int OffsetOf(MemoView::Position position) const {
        const std::vector<std::string>& lines = view()->lines();
        std::size_t offset = 0;
        for (std::size_t line = 0; line < position.line && line < lines.size(); ++line) offset += lines[line].size() + 1;
        return Clamp(offset + position.column);
    }
    MemoView::Position PositionOf(int offset) const {
        const std::vector<std::string>& lines = view()->lines();
        std::size_t left = static_cast<std::size_t>(std::max(offset, 0));
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (left <= lines[line].size()) return {line, left};
            left -= lines[line].size() + 1;
        }
        return lines.empty() ? MemoView::Position{} : MemoView::Position{lines.size() - 1, lines.back().size()};
    }
    // The unit of text around offset: a character, or else the visual row it is on
    // (what a reader calls a line; a memo line may be a billion digits long).
    void Unit(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const {
        const int count = characterCount();
        // The offset may equal count, the place after the last character, where a character unit
        // is empty.
        offset = std::clamp(offset, 0, count);
        if (boundary == QAccessible::CharBoundary) {
            *start = offset;
            *end = std::min(offset + 1, count);
            return;
        }
        if (boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = count;
            return;
        }
        // Every remaining kind of boundary, words and sentences included, is answered with the
        // visual row.
        const MemoView::Position at = PositionOf(offset);
        const std::size_t columns = static_cast<std::size_t>(view()->columns());
        const std::size_t length = view()->lines().empty() ? 0 : view()->lines()[at.line].size();
        // Rounds down to the start of the row: with 10 columns, column 13 gives 13 / 10 * 10 = 10,
        // so the row covers 10 to 20.
        std::size_t rowBegin = at.column / columns * columns;
        // With 10 columns and a line of 20 characters, column 20 would start a third, empty row;
        // it is moved back to 10. An empty line keeps 0.
        if (rowBegin == length && rowBegin > 0) rowBegin -= columns;  // the end of a line is on its last row
        const int lineStart = OffsetOf({at.line, 0});
        *start = lineStart + Clamp(rowBegin);
        *end = lineStart + Clamp(std::min(length, rowBegin + columns));
        // A row's unit takes its line break with it, as a reader expects of a line.
        if (*end == lineStart + Clamp(length) && *end < count) ++*end;
    }
};

// Returning nullptr for other objects lets Qt go on to its other factories.
QAccessibleInterface* MemoFactory(const QString&, QObject* object) {
    if (auto* view = object && object->isWidgetType() ? dynamic_cast<MemoView*>(object) : nullptr)
        return new MemoAccessible(view);
    return nullptr;
}

}  // namespace

void InstallMemoAccessible() {
    // The static is initialized once, so the factory is registered a single time however often
    // this is called.
    static const bool installed = (QAccessible::installFactory(MemoFactory), true);
    (void)installed;
}
