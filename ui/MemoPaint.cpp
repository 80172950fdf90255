// MemoView's painting: the rows in view, each character placed on its cell of the one grid, the selection and the caret.
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>

#include "MemoView.h"

namespace {

constexpr qreal kCaretWidth = 2;  // pixels

// Draws text with its k-th character at x + k · advance, whatever the font's own
// shaping would do, so what is drawn is where the layout and the mouse put it.
void DrawOnGrid(QPainter& painter, const QRawFont& font, QPointF origin, qreal advance, const QString& text) {
    QList<quint32> glyphs = font.glyphIndexesForString(text);
    if (glyphs.size() != text.size()) return;  // not one glyph per character: nothing sensible to place
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    for (qsizetype k = 0; k < glyphs.size(); ++k) positions.append({static_cast<qreal>(k) * advance, 0});
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(origin, run);
}

}  // namespace

void MemoView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRawFont raw = QRawFont::fromFont(font());
    const QPalette& colours = palette();
    const Position from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    const std::int64_t caretRow = rowOf(caret_, caretAtRowEnd_);

    const std::int64_t first = firstVisibleRow();
    const std::int64_t last = std::min(rowCount(), first + visibleRows() + 1);
    for (std::int64_t row = first; row < last; ++row) {
        const std::size_t line = lineOfRow(row);
        const std::string& text = lines_[line];
        const std::size_t begin = std::min(text.size(), rowOffset(row));
        const std::size_t end = std::min(text.size(), begin + static_cast<std::size_t>(columns_));
        const qreal y = static_cast<qreal>((row - first) * rowHeight_);

        // The selected part of this row, as character offsets in the line.
        std::size_t selBegin = end, selEnd = end;
        if (from != to && Position{line, end} > from && Position{line, begin} < to) {
            selBegin = line == from.line ? std::max(begin, from.column) : begin;
            selEnd = line == to.line ? std::min(end, to.column) : end;
            // A selection that runs on past the end of this line shows one cell for the line break.
            const bool breakSelected = to.line > line && end == text.size();
            const std::size_t cells = selEnd - selBegin + (breakSelected ? 1 : 0);
            const qreal left = cellX(selBegin - begin);
            painter.fillRect(QRectF(left, y, cellX(selBegin - begin + cells) - left, rowHeight_), colours.highlight());
        }
        auto draw = [&](std::size_t a, std::size_t b, const QColor& colour) {
            if (a >= b) return;
            painter.setPen(colour);
            DrawOnGrid(painter, raw, {cellX(a - begin), y + ascent_}, advance_,
                       QString::fromUtf8(text.data() + a, static_cast<qsizetype>(b - a)));
        };
        draw(begin, selBegin, colours.color(QPalette::Text));
        draw(selBegin, selEnd, colours.color(QPalette::HighlightedText));
        draw(selEnd, end, colours.color(QPalette::Text));

        if (row == caretRow && hasFocus() && caretShown_ && !lines_.empty()) {
            const qreal x = cellX(caret_.column - begin);
            painter.fillRect(QRectF(x - kCaretWidth / 2, y, kCaretWidth, rowHeight_), colours.color(QPalette::Text));
        }
    }
    if (hasFocus()) {  // the focus frame
        painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}
