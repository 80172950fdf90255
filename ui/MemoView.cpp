// MemoView: its lines and what takes and gives them back, the bars over it, the context menu and saving.
#include "MemoView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>
#include <utility>

#include "Dialogs.h"
#include "MemoAccessible.h"
#include "MemoPrompt.h"

namespace {

// The application's style, but a scroll bar thumb never shorter than a finger's width:
// over a line of millions of rows the style's own minimum may be a sliver.
class ThumbStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_ScrollBarSliderMin ? std::max(value, kMinimumThumb) : value;
    }
    static constexpr int kMinimumThumb = 32;  // pixels
};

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
    InstallMemoAccessible();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* thumb = new ThumbStyle;
    thumb->setParent(verticalScrollBar());
    verticalScrollBar()->setStyle(thumb);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Results"));
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    findBar_->setAccessibleName(tr("Find bar"));
    goToBox_->setAccessibleName(tr("Go to place bar"));
    findBar_->field()->setToolTip(tr("Digits to find: Enter finds the next, Shift+Enter the previous; Esc closes"));
    goToBox_->field()->setToolTip(tr("A decimal place of the caret's line: Enter goes there; Esc closes"));
    for (MemoPrompt* prompt : {findBar_, goToBox_}) {
        prompt->OnClose = [this] { setFocus(Qt::OtherFocusReason); };
        prompt->OnResized = [this] { placeBars(); };
        prompt->installEventFilter(this);
    }
    auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence::Find, [this] { openFind(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { openGoTo(); });
    shortcut(QKeySequence::Save, [this] { saveAs(false); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] {
        if (hasSelection()) saveAs(true);
    });
    // The status tells the places in view: scrolling is news as a caret move is.
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (onCaretMoved) onCaretMoved();
    });
    measureFont();
    relayout();
    // An interface asked for while the view was being made is the plain scroll area's: it goes.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this); made && !made->textInterface())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

MemoView::~MemoView() = default;

void MemoView::addLine(std::string text) {
    lines_.push_back(std::move(text));
    const std::int64_t length = static_cast<std::int64_t>(lines_.back().size());
    const std::int64_t rows = std::max<std::int64_t>(1, (length + columns_ - 1) / columns_);
    rowStart_.push_back(rowStart_.back() + rows);
    updateScrollRange();
    moveCaret(endPosition(), false, false);
}

void MemoView::clear() {
    // What a clearing takes, Undo gives back; clearing an empty memo keeps the last one's.
    if (!lines_.empty()) undo_ = takeContents();
}

MemoContents MemoView::takeContents() {
    const Position top = viewBegin();
    MemoContents taken{std::exchange(lines_, {}), anchor_, caret_, top};
    anchor_ = caret_ = Position{};
    caretAtRowEnd_ = false;
    relayout();
    viewport()->update();
    caretChanged();
    return taken;
}

void MemoView::restoreContents(MemoContents contents) {
    lines_ = std::move(contents.lines);
    relayout();
    auto clamp = [this](Position p) {
        if (lines_.empty()) return Position{};
        p.line = std::min(p.line, lines_.size() - 1);
        p.column = std::min(p.column, lines_[p.line].size());
        return p;
    };
    anchor_ = clamp(contents.anchor);
    caret_ = clamp(contents.caret);
    caretAtRowEnd_ = false;
    scrollToTop(clamp(contents.top));
    viewport()->update();
    caretChanged();
}

void MemoView::setUndo(MemoContents contents) { undo_ = std::move(contents); }

void MemoView::undo() {
    if (busy_ || !undo_) return;
    MemoContents back = std::move(*undo_);
    undo_ = takeContents();
    // Nothing to give back after an undo of an empty memo: the next Undo would only empty it again.
    if (undo_->lines.empty()) undo_.reset();
    restoreContents(std::move(back));
}

void MemoView::setBusy(bool busy) {
    busy_ = busy;
    if (busy) dragScroll_.stop();
}

void MemoView::saveAs(bool selectionOnly) {
    if (busy_) return;
    QFileDialog dialog(this, selectionOnly ? tr("Save Selection As") : tr("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    setFocus(Qt::OtherFocusReason);
    if (!chosen) return;
    TSaveJob job = saveJob(dialog.selectedFiles().first().toStdString(), selectionOnly);
    if (onSave) return onSave(std::move(job));
    try {
        job.write({});
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
    }
}

MemoPrompt* MemoView::addCommandBar(const QString& menuText, const QKeySequence& keys, const QString& caption,
                                    std::function<std::string(const std::string& text)> onEnter) {
    auto* bar = new MemoPrompt(this, caption, false,
                               [onEnter = std::move(onEnter)](const std::string& text, bool) { return onEnter(text); });
    bar->OnClose = [this] { setFocus(Qt::OtherFocusReason); };
    bar->setAccessibleName(QString(caption).remove(QLatin1Char(':')) + tr(" bar"));  // "Evaluate bar"
    // Its showing and hiding (seen by the filter below) and its growing move the rows'
    // foot. (Not from within its own resize event: the layout would then take that
    // event's older size after the new one.)
    bar->OnResized = [this] { placeBars(); };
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

bool MemoView::event(QEvent* event) {
    // Esc closes the find bar or go-to box from the memo too, before the window's
    // Esc (which cancels a command) takes it; while a command runs, Esc is the command's.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !busy_ && (findBar_->isVisible() || goToBox_->isVisible())) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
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
        (watched == findBar_ || watched == goToBox_ ||
         std::any_of(commandBars_.begin(), commandBars_.end(),
                     [watched](const CommandBar& bar) { return bar.prompt == watched; })))
        placeBars();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void MemoView::contextMenuEvent(QContextMenuEvent* event) { showContextMenu(event->globalPos()); }

void MemoView::showContextMenu(QPoint globalPos) {
    QMenu menu(this);
    QAction* undoAction = menu.addAction(tr("&Undo"), [this] { undo(); });
    undoAction->setShortcut(QKeySequence::Undo);
    undoAction->setEnabled(canUndo() && !busy_);
    menu.addSeparator();
    QAction* copyAction = menu.addAction(tr("&Copy"), [this] { copy(); });
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* selectAllAction = menu.addAction(tr("Select &All"), [this] { selectAll(); });
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!lines_.empty());
    menu.addSeparator();
    menu.addAction(tr("&Find…"), [this] { openFind(); })->setShortcut(QKeySequence::Find);
    menu.addAction(tr("&Go to Place…"), [this] { openGoTo(); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    for (const CommandBar& bar : commandBars_)
        menu.addAction(bar.menuText, [this, prompt = bar.prompt] { openCommandBar(prompt); })->setShortcut(bar.keys);
    menu.addSeparator();
    QAction* saveAction = menu.addAction(tr("&Save As…"), [this] { saveAs(false); });
    saveAction->setShortcut(QKeySequence::Save);
    saveAction->setEnabled(!busy_);
    QAction* saveSelection = menu.addAction(tr("Save Se&lection As…"), [this] { saveAs(true); });
    saveSelection->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveSelection->setEnabled(hasSelection() && !busy_);
    if (!options_.empty()) menu.addSeparator();
    for (QAction* option : options_) menu.addAction(option);
    menu.exec(globalPos);
}

QAction* MemoView::addOption(const QString& text) {
    auto* option = new QAction(text, this);
    option->setCheckable(true);
    options_.push_back(option);
    return option;
}
