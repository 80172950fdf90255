// TMenuOption over a checkable QAction of the memo's view.
#include "MenuOption.h"

#include <QAction>

#include "MemoView.h"

// Keeps no state beside the action: the checked and enabled flags live in the QAction that the
// memo's view creates, so memo must be non-null and the view must outlive calls made here.
TMenuOption::TMenuOption(TComponent* owner, std::string name, TMemo* memo, const std::string& caption)
    : TComponent(owner, std::move(name)), action_(memo->View()->addOption(QString::fromStdString(caption))) {
    action_->setObjectName(QString::fromStdString(Name()));
}

bool TMenuOption::Checked() const { return action_->isChecked(); }
void TMenuOption::SetChecked(bool checked) { action_->setChecked(checked); }
bool TMenuOption::Enabled() const { return action_->isEnabled(); }
void TMenuOption::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
