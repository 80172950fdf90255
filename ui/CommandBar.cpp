// TCommandBar over a command bar of the memo's view.
#include "CommandBar.h"

#include <QKeySequence>
#include <QLineEdit>

#include <stdexcept>

#include "Forms.h"
#include "MemoPrompt.h"
#include "MemoView.h"

namespace {

// Joins a command bar made by the memo's view to a control the form can drive. The view calls
// Entered through the function given at construction; Entered runs OnEnter and hands back whatever
// message is left in prompt_, the same object as Widget().
QString ToQt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The lambda captures this before prompt_ is set, so addCommandBar may only keep it: a call to
// Entered during construction would read an uninitialised pointer.
TCommandBar::TCommandBar(TComponent* owner, std::string name, TMemo* memo, const std::string& menuCaption,
                         const std::string& keys, const std::string& caption)
    : TControl(owner, std::move(name),
               memo->View()->addCommandBar(ToQt(menuCaption), QKeySequence(ToQt(keys)), ToQt(caption),
                                           [this](const std::string&) { return Entered(); })),
      view_(memo->View()),
      prompt_(static_cast<MemoPrompt*>(Widget())) {}

std::string TCommandBar::Entered() {
    prompt_->showMessage({});
    if (!OnEnter) return {};
    try {
        OnEnter(this);
    } catch (const std::exception& error) {
        Application->ShowException(error);
        return prompt_->message();
    } catch (...) {
        // Whatever was thrown has no what() to read, so an empty error is shown.
        Application->ShowException(std::runtime_error(""));
        return prompt_->message();
    }
    if (prompt_->message().empty()) prompt_->field()->selectAll();
    return prompt_->message();
}

void TCommandBar::Open() { view_->openCommandBar(prompt_); }
std::string TCommandBar::Text() const { return prompt_->field()->text().toStdString(); }
void TCommandBar::SetMessage(const std::string& text) { prompt_->showMessage(ToQt(text)); }
std::string TCommandBar::Message() const { return prompt_->message(); }
void TCommandBar::SetBusy(bool busy) { prompt_->setBusy(busy); }
