// A read-only text area for very long lines: fixed-pitch arithmetic wrapping, painting only visible rows.
#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <string>
#include <vector>

class QMenu;

// Holds lines of text and shows each over as many visual rows as the width
// needs, cut every columns() characters. Layout is one pass over the line
// lengths, painting touches only the rows in view, so a line of tens of
// millions of characters costs no more to show than a short one.
// The text is read-only; it can be selected with the mouse or Ctrl+A and copied
// with Ctrl+C or the context menu (lines joined with '\n').
class MemoView : public QAbstractScrollArea {
public:
    explicit MemoView(QWidget* parent = nullptr);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::string& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
    void addLine(std::string text);
    void clear();
    // Removes every line and returns them; setLines replaces the lines.
    std::vector<std::string> takeLines();
    void setLines(std::vector<std::string> lines);

    // Characters per visual row at the current width, and visual rows in all.
    int columns() const { return columns_; }
    std::int64_t rowCount() const { return rowStart_.empty() ? 0 : rowStart_.back(); }
    // The first visual row in view.
    std::int64_t firstVisibleRow() const;

    bool hasSelection() const { return anchor_ != caret_; }
    std::string selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A place between characters: line index and character offset in it.
    struct Position {
        std::size_t line = 0;
        std::size_t column = 0;
        auto operator<=>(const Position&) const = default;
    };

    void measureFont();
    void relayout();
    void updateScrollRange();
    std::size_t lineOfRow(std::int64_t row) const;
    Position positionAt(QPoint point) const;
    Position endPosition() const;
    int visibleRows() const;

    std::vector<std::string> lines_;
    std::vector<std::int64_t> rowStart_;  // first visual row of each line, then the total
    int columns_ = 1;
    int charWidth_ = 1;
    int rowHeight_ = 1;
    int ascent_ = 0;
    Position anchor_, caret_;
};
