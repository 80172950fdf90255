// A read-only text area for very long lines: fixed-pitch arithmetic wrapping, painting only visible rows.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QKeySequence>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class MemoPrompt;
class QAction;
class QByteArray;

// Holds lines of text and shows each over as many visual rows as the width
// needs, cut every columns() characters. Layout is one pass over the line
// lengths, painting touches only the rows in view, so a line of tens of
// millions of characters costs no more to show than a short one.
// The text is read-only. It has a caret; the mouse, Shift with the arrows,
// Home/End, Ctrl+Home/End and Page Up/Down, and Ctrl+A select; a selection is
// also the X11 PRIMARY selection. Ctrl+C or the context menu copies (lines
// joined with '\n'); Ctrl+F finds, Ctrl+G goes to a decimal place, Ctrl+S and
// the context menu save to a file. The window may add command bars: prompts
// along the view's foot, above which the rows then end, so they hide none.
class MemoView : public QAbstractScrollArea {
public:
    // A place between characters: line index and character offset in it.
    struct Position {
        std::size_t line = 0;
        std::size_t column = 0;
        auto operator<=>(const Position&) const = default;
    };

    explicit MemoView(QWidget* parent = nullptr);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::string& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
    // Adds a line; the caret goes to its end, and the view shows it.
    void addLine(std::string text);
    void clear();
    // Removes every line and returns them; setLines replaces the lines.
    std::vector<std::string> takeLines();
    void setLines(std::vector<std::string> lines);

    // Characters per visual row at the current width, and visual rows in all.
    int columns() const { return columns_; }
    std::int64_t rowCount() const { return rowStart_.empty() ? 0 : rowStart_.back(); }
    // The first visual row in view, and whether a position's row is in view.
    std::int64_t firstVisibleRow() const;
    bool isVisible(Position position) const;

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

    // Selects the next occurrence of text after the caret (or the previous one
    // before the selection), wrapping around the memo. False when there is none.
    bool find(const std::string& text, bool backward);
    // Puts the caret before decimal place `place` of the caret's line (place 1
    // is the first digit after the point; on a line without a point, the
    // place-th character). Returns what is wrong instead when there is no such place.
    std::optional<std::string> goToPlace(long long place);
    // Writes the lines, or the selection alone, each ended by '\n', to path,
    // replacing a file there only once all is written. Throws std::runtime_error.
    void saveTo(const std::string& path, bool selectionOnly) const;

    // Ctrl+F, Ctrl+G and Ctrl+S / the context menu's "Save As…" and "Save Selection As…".
    void openFind();
    void openGoTo();
    void saveAs(bool selectionOnly);
    MemoPrompt* findBar() const { return findBar_; }
    MemoPrompt* goToBox() const { return goToBox_; }

    // Called after the caret moved or the lines changed.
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
    void measureFont();
    void relayout();
    void updateScrollRange();
    void placePrompts();
    // The open command bar's place, and the room the rows leave it; the caret's row stays in view if it was.
    void placeCommandBars();
    std::size_t lineOfRow(std::int64_t row) const;
    // The visual row a position shows on; atRowEnd puts a place on a row
    // boundary at the end of the upper row rather than the start of the lower.
    std::int64_t rowOf(Position position, bool atRowEnd = false) const;
    Position positionInRow(std::int64_t row, std::size_t cell, bool* atRowEnd) const;
    Position positionAt(QPoint point, bool* atRowEnd) const;
    Position endPosition() const;
    int visibleRows() const;
    // Scrolls a row into view by as little as needed, or, with centre, to the middle of the view.
    void scrollToRow(std::int64_t row, bool centre = false);
    void moveCaret(Position position, bool extend, bool atRowEnd, bool centre = false);
    // Calls piece(data, size) for the selected text in order, "\n" between lines.
    template <class F>
    void forEachSelectedPiece(F piece) const;
    std::size_t selectionSize() const;
    // Makes the selection the X11 PRIMARY selection, read from the view when asked for.
    void offerPrimarySelection();
    void restartBlink();

    std::vector<std::string> lines_;
    std::vector<std::int64_t> rowStart_;  // first visual row of each line, then the total
    int columns_ = 1;
    int charWidth_ = 1;
    int rowHeight_ = 1;
    int ascent_ = 0;
    Position anchor_, caret_;
    bool caretAtRowEnd_ = false;
    bool caretShown_ = true;
    QBasicTimer blink_;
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
