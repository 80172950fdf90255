// A read-only text area for very long lines: wrapping by arithmetic on one measure of the font, painting only visible rows.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QKeySequence>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MemoContents.h"
#include "TextFile.h"

class MemoPrompt;
class QAction;
class QByteArray;

// Holds lines of text and shows each over as many visual rows as the width
// needs, cut every columns() characters. Every character takes one cell of the
// font's own advance (fractional where the font's is): rows are laid out, drawn
// and hit by the mouse on that one grid. Layout is one pass over the line
// lengths, painting touches only the rows in view, so a line of tens of
// millions of characters costs no more to show than a short one.
// The text is read-only. It has a caret; the mouse (scrolling by itself while a
// drag is held past the top or bottom), Shift with the arrows, Home/End,
// Ctrl+Home/End and Page Up/Down, and Ctrl+A select; a selection is also the
// X11 PRIMARY selection. Ctrl+C or the context menu copies (lines joined with
// '\n'); Ctrl+F finds, Ctrl+G goes to a decimal place (their bars lie along the
// top, the rows below them), Ctrl+S and the context menu save to a file, Ctrl+Z
// gives back what the last clearing took. The window may add command bars:
// prompts along the view's foot, above which the rows then end, so they hide none.
class MemoView : public QAbstractScrollArea {
public:
    using Position = TextPlace;

    explicit MemoView(QWidget* parent = nullptr);
    ~MemoView() override;

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::string& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
    const std::vector<std::string>& lines() const { return lines_; }
    // Adds a line; the caret goes to its end, and the view shows it.
    void addLine(std::string text);
    void clear();
    // Removes every line and returns them with the caret, the selection and the
    // view's place; restoreContents puts all back as it was.
    MemoContents takeContents();
    void restoreContents(MemoContents contents);

    // One cell: the advance of the font's characters, in pixels (maybe fractional).
    qreal advance() const { return advance_; }
    // Characters per visual row at the current width, and visual rows in all.
    int columns() const { return columns_; }
    std::int64_t rowCount() const { return rowStart_.empty() ? 0 : rowStart_.back(); }
    // The first visual row in view, and whether a position's row is in view.
    std::int64_t firstVisibleRow() const;
    bool isVisible(Position position) const;
    // The first character in view and the place after the last one.
    Position viewBegin() const;
    Position viewEnd() const;
    // The cell after a position, in the viewport's coordinates, and the position nearest a point there.
    QRectF cellRect(Position position) const;
    Position positionAt(QPoint point) const;

    Position caret() const { return caret_; }
    Position anchor() const { return anchor_; }
    // Moves the caret (and, unless extending, the anchor with it) and scrolls it into view.
    void setCaret(Position position, bool extend = false);
    bool hasSelection() const { return anchor_ != caret_; }
    std::string selectedText() const;
    QByteArray selectedBytes() const;
    void selectAll();
    // Puts the selection on the clipboard: a snapshot, made once, handed out when asked for.
    void copy() const;
    // The text from one place to another, "\n" between lines.
    std::string textBetween(Position from, Position to) const;

    // Selects the next occurrence of text after the caret (or the previous one
    // before the selection), wrapping around the memo. False when there is none.
    bool find(const std::string& text, bool backward);
    // Puts the caret before decimal place `place` of the caret's line (place 1
    // is the first digit after the point; on a line without a point, the
    // place-th character). Returns what is wrong instead when there is no such place.
    std::optional<std::string> goToPlace(long long place);
    // The job that writes the lines, or the selection alone, each ended by '\n', to path
    // (WriteTextFile); the lines must not change until it has run.
    TSaveJob saveJob(const std::string& path, bool selectionOnly) const;
    // Runs that job at once. Throws std::runtime_error.
    void saveTo(const std::string& path, bool selectionOnly) const;

    // Ctrl+F, Ctrl+G and Ctrl+S / the context menu's "Save As…" and "Save Selection As…".
    void openFind();
    void openGoTo();
    void saveAs(bool selectionOnly);
    MemoPrompt* findBar() const { return findBar_; }
    MemoPrompt* goToBox() const { return goToBox_; }
    // Called with a save's job once its file is chosen, to run it off the window's
    // thread; when empty, the save runs at once and shows its error.
    std::function<void(TSaveJob job)> onSave;

    // What the last clearing took, for Ctrl+Z (and Undo in the context menu) to give back.
    void setUndo(MemoContents contents);
    bool canUndo() const { return undo_.has_value(); }
    // Puts back what the last clearing took; the lines it replaces are the next Undo's.
    void undo();

    // While the window's command runs: saving and undo wait, and Esc is the command's.
    void setBusy(bool busy);
    bool busy() const { return busy_; }

    // Called after the caret moved, the view scrolled or the lines changed.
    std::function<void()> onCaretMoved;
    // A checkable item of the context menu, after its own; the view owns it.
    QAction* addOption(const QString& text);
    // A prompt for a command of the window's that takes a line of text, opened by
    // `keys` anywhere in the window and by an item `menuText` of the context menu.
    // It lies along the view's foot, its full width, and while it is open the rows
    // end above it; one such bar is open at a time. The view owns it.
    MemoPrompt* addCommandBar(const QString& menuText, const QKeySequence& keys, const QString& caption,
                              std::function<std::string(const std::string& text)> onEnter);
    // Opens a command bar (closing another); the caret's row stays in view if it was.
    void openCommandBar(MemoPrompt* bar);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Layout and hit-testing (MemoLayout.cpp).
    void measureFont();
    void relayout();
    void updateScrollRange();
    qreal cellX(std::size_t cell) const { return kMargin + static_cast<qreal>(cell) * advance_; }
    std::size_t lineOfRow(std::int64_t row) const;
    std::size_t rowOffset(std::int64_t row) const;
    // The visual row a position shows on; atRowEnd puts a place on a row
    // boundary at the end of the upper row rather than the start of the lower.
    std::int64_t rowOf(Position position, bool atRowEnd = false) const;
    Position positionInRow(std::int64_t row, std::size_t cell, bool* atRowEnd) const;
    Position positionAt(QPoint point, bool* atRowEnd) const;
    Position endPosition() const;
    int visibleRows() const;
    // Scrolls a row into view by as little as needed, or, with centre, to the middle of the view.
    void scrollToRow(std::int64_t row, bool centre = false);
    void scrollToTop(Position top);
    // The bars' places and the room the rows leave them: the find bar or go-to box along
    // the top, the open command bar along the foot; the caret's row stays in view if it was.
    void placeBars();

    // Caret and selection (MemoCaret.cpp).
    void moveCaret(Position position, bool extend, bool atRowEnd, bool centre = false);
    // Calls piece(data, size) for the text in [from, to) in order, "\n" between lines.
    template <class F>
    void forEachPiece(Position from, Position to, F piece) const;
    std::size_t selectionSize() const;
    // Makes the selection the X11 PRIMARY selection, read from the view when asked for.
    void offerPrimarySelection();
    void restartBlink();
    // While a drag is held outside the rows: scroll a row a tick and extend the selection.
    void dragTo(QPoint point);
    void caretChanged();

    // Prompts and menu (MemoView.cpp, MemoFind.cpp).
    void closePrompts();
    void showContextMenu(QPoint globalPos);

    static constexpr int kMargin = 2;  // pixels between the frame and the text

    std::vector<std::string> lines_;
    std::vector<std::int64_t> rowStart_;  // first visual row of each line, then the total
    int columns_ = 1;
    qreal advance_ = 1;
    int rowHeight_ = 1;
    qreal ascent_ = 0;
    Position anchor_, caret_;
    bool caretAtRowEnd_ = false;
    bool caretShown_ = true;
    QBasicTimer blink_;
    QBasicTimer dragScroll_;
    QPoint dragPoint_;
    bool dragging_ = false;
    bool busy_ = false;
    std::optional<MemoContents> undo_;
    MemoPrompt* findBar_;
    MemoPrompt* goToBox_;
    std::vector<QAction*> options_;
    struct CommandBar {
        MemoPrompt* prompt;
        QString menuText;
        QKeySequence keys;
    };
    std::vector<CommandBar> commandBars_;
};
