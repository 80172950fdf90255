// TCommandBar: a command that takes a line of text, typed in a bar along the memo's foot.
#pragma once

#include <string>

#include "Controls.h"

class MemoPrompt;
class MemoView;

// Opened by its shortcut anywhere in the window and by its item in the memo's
// context menu; Esc closes it and the memo has the focus. While it is open the
// memo's rows end above it. The focus given to the bar goes to its field.
class TCommandBar : public TControl {
public:
    // `menuCaption` is its item in the memo's context menu ("&Evaluate…", & before its mnemonic), `keys`
    // its shortcut ("Ctrl+E"), `caption` the label before the field ("Evaluate:").
    TCommandBar(TComponent* owner, std::string name, TMemo* memo, const std::string& menuCaption,
                const std::string& keys, const std::string& caption);

    // Shows the bar with the focus in its field, the field's text selected.
    void Open();
    std::string Text() const;
    // A line under the field, such as what is wrong with the text; empty hides it.
    void SetMessage(const std::string& text);
    std::string Message() const;
    // While busy (a command runs) the text cannot change, Enter does nothing and
    // Esc is the window's: it cancels the command.
    void SetBusy(bool busy);

    // Enter in the field. The message is cleared first; an exception that escapes
    // the handler is shown as any handler's. When the handler leaves no message and
    // throws nothing, the text is selected, so what is typed next replaces it.
    TNotifyEvent OnEnter;

private:
    // Runs OnEnter; returns the message it left.
    std::string Entered();
    MemoView* view_;
    MemoPrompt* prompt_;  // owned by the memo's widget
};
