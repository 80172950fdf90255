// MemoView's find bar and go-to box: the search itself is TextSearch's; here the bars, the selection and the view.
#include <QLocale>

#include <cstring>

#include "MemoPrompt.h"
#include "MemoView.h"
#include "TextSearch.h"

bool MemoView::find(const std::string& text, bool backward) {
    const Position from = backward ? std::min(anchor_, caret_) : std::max(anchor_, caret_);
    const std::optional<TextPlace> at = FindInLines(lines_, from, text, backward);
    if (!at) return false;
    // The bar lies along the top with the rows below it, so a match in view is never under it.
    moveCaret(*at, false, false, true);
    moveCaret({at->line, at->column + text.size()}, true, false, true);
    return true;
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

void MemoView::openFind() {
    goToBox_->hide();
    findBar_->open();
}

void MemoView::openGoTo() {
    findBar_->hide();
    goToBox_->open();
}

void MemoView::closePrompts() {
    findBar_->hide();
    goToBox_->hide();
    setFocus(Qt::OtherFocusReason);
}
