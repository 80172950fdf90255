// A one-line prompt laid over the memo: the find bar, the go-to box and the window's command bars.
#pragma once

#include <QFrame>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

// A caption and a text field, a close button, with a message under them when there
// is one, shown along an edge of its parent.
// Enter (or Shift+Enter) hands the text to OnEnter, which returns a message to
// show, empty when all went well; Esc closes the prompt. Both keys stay here
// even where the window has a shortcut of its own for them, except while the
// prompt is busy: then the text cannot change, Enter does nothing and Esc is
// the window's (it cancels the command the prompt started). The focus given to
// the prompt goes to its field.
class MemoPrompt : public QFrame {
public:
    using Enter = std::function<std::string(const std::string& text, bool shift)>;

    MemoPrompt(QWidget* parent, const QString& caption, bool closeAfterSuccess, Enter onEnter);

    // Shows the prompt with the focus in its field, the field's text selected.
    void open();
    std::string message() const;
    // Shows a message under the field; empty hides it. The prompt grows or shrinks to fit.
    void showMessage(const QString& text);
    void setBusy(bool busy);
    QLineEdit* field() const { return field_; }
    // Called when the prompt closes, to hand the focus back.
    std::function<void()> OnClose;
    // Called when a message shown or hidden has changed the prompt's height.
    std::function<void()> OnResized;

    // Hides the prompt and hands the focus back; the close button and Esc do so.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    QLabel* message_;
    bool closeAfterSuccess_;
    bool busy_ = false;
    Enter onEnter_;
};
