// TMenuOption: a checkable item of a memo's context menu.
#pragma once

#include <string>

#include "Controls.h"

class QAction;

// Added after the menu's own items; off at first. Enabled unless told otherwise.
class TMenuOption : public TComponent {
public:
    TMenuOption(TComponent* owner, std::string name, TMemo* memo, const std::string& caption);
    bool Checked() const;
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);

private:
    QAction* action_;  // owned by the memo's widget
};
