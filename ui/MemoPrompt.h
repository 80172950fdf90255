// A one-line prompt laid over the memo: the find bar and the go-to box.
#pragma once

#include <QFrame>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

// A caption and a text field, with a message under them when there is one,
// shown over a corner of its parent.
// Enter (or Shift+Enter) hands the text to OnEnter, which returns a message to
// show, empty when all went well; Esc closes the prompt. Both keys stay here
// even where the window has a shortcut of its own for them.
class MemoPrompt : public QFrame {
public:
    using Enter = std::function<std::string(const std::string& text, bool shift)>;

    MemoPrompt(QWidget* parent, const QString& caption, bool closeAfterSuccess, Enter onEnter);

    // Shows the prompt with the focus in its field, the field's text selected.
    void open();
    std::string message() const;
    QLineEdit* field() const { return field_; }
    // Called when the prompt closes, to hand the focus back.
    std::function<void()> OnClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();
    void showMessage(const QString& text);

    QLineEdit* field_;
    QLabel* message_;
    bool closeAfterSuccess_;
    Enter onEnter_;
};
