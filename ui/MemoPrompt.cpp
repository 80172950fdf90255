// MemoPrompt: caption, field and message in a frame; Enter runs the action, Esc closes.
#include "MemoPrompt.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <limits>

// Builds a framed one-line prompt and handles Enter and Esc for its field through an event filter.
// Opening it clears the old message and focuses the field; Enter passes the text to the callback,
// whose answer becomes the new message, and an empty answer may close the prompt. Closing hides it
// first and then calls OnClose. The busy state locks the field and changes what the filter does
// with both keys.
MemoPrompt::MemoPrompt(QWidget* parent, const QString& caption, bool closeAfterSuccess, Enter onEnter)
    : QFrame(parent),
      field_(new QLineEdit),
      message_(new QLabel),
      closeAfterSuccess_(closeAfterSuccess),
      onEnter_(std::move(onEnter)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setVerticalSpacing(1);
    auto* label = new QLabel(caption);
    label->setBuddy(field_);  // the caption names the field for screen readers
    layout->addWidget(label, 0, 0);
    layout->addWidget(field_, 0, 1);
    layout->addWidget(message_, 1, 1);
    auto* closeButton = new QToolButton;
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setAutoRaise(true);
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setAccessibleName(tr("Close"));
    closeButton->setToolTip(tr("Close (Esc)"));
    QObject::connect(closeButton, &QToolButton::clicked, this, [this] { dismiss(); });
    layout->addWidget(closeButton, 0, 2);
    layout->setColumnStretch(1, 1);
    message_->setWordWrap(true);
    message_->hide();
    // QLineEdit otherwise limits its text to 32767 characters.
    field_->setMaxLength(std::numeric_limits<int>::max());  // an expression of any length stays whole
    field_->installEventFilter(this);
    setFocusProxy(field_);
    // Without an explicit hide, a child widget would appear together with its parent.
    hide();
}

void MemoPrompt::open() {
    showMessage({});
    show();
    raise();
    field_->selectAll();
    field_->setFocus(Qt::ShortcutFocusReason);
}

std::string MemoPrompt::message() const { return message_->text().toStdString(); }

void MemoPrompt::showMessage(const QString& text) {
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
    const int height = this->height();
    resize(width(), sizeHint().height());
    // Only a real change of height is reported, so replacing one single-row message with another
    // does not call OnResized.
    if (this->height() != height && OnResized) OnResized();
}

void MemoPrompt::setBusy(bool busy) {
    busy_ = busy;
    field_->setReadOnly(busy);
}

void MemoPrompt::dismiss() {
    hide();
    if (OnClose) OnClose();
}

bool MemoPrompt::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter && key->key() != Qt::Key_Escape) return QFrame::eventFilter(watched, event);
    // True swallows Enter; false lets Esc through with its ShortcutOverride not accepted here.
    if (busy_) return enter;  // Esc goes on to the window's shortcut
    // Qt sends ShortcutOverride ahead of the key press. Accepting it makes the key arrive as an
    // ordinary KeyPress, and only that second event acts, so one press runs the action once.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the field's, not the window's
        return true;
    }
    if (!enter) {
        dismiss();
        return true;
    }
    const std::string result = onEnter_(field_->text().toStdString(), key->modifiers() & Qt::ShiftModifier);
    showMessage(QString::fromStdString(result));
    // A non-empty answer keeps the prompt open even with closeAfterSuccess_ set, so the text can
    // be corrected.
    if (result.empty() && closeAfterSuccess_) dismiss();
    return true;
}
