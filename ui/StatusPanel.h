// TStatusPanel: rows of text under the memo, beside the group box, and a running command's time by the progress bar.
#pragma once

#include <string>

#include "Controls.h"

class QLabel;

// Top down: the caret's line and its length, the caret's place, the last
// command, the places in view; at the bottom right, beside the progress bar, a running command's
// time. Each row shows the text it was last given.
class TStatusPanel : public TControl {
public:
    TStatusPanel(TComponent* owner, std::string name, QWidget* parent);

    void SetLineText(const std::string& text);
    void SetPlaceText(const std::string& text);
    void SetLastCommandText(const std::string& text);
    // The places of the top line in view ("Showing places 1,201–2,600").
    void SetViewText(const std::string& text);
    // Shown only while a command runs; empty hides it.
    void SetRunningText(const std::string& text);

    std::string LineText() const;
    std::string PlaceText() const;
    std::string LastCommandText() const;
    std::string ViewText() const;
    std::string RunningText() const;

private:
    QLabel* line_;
    QLabel* place_;
    QLabel* last_;
    QLabel* view_;
    QLabel* running_;
};
