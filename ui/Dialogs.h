// Modal messages and questions: ShowMessage, the exception box and AskYesNo, through presenters tests can replace.
#pragma once

#include <functional>
#include <string>

enum class TMessageKind { Information, Error };

// Shows a text and returns when the user has acknowledged it.
using TMessagePresenter = std::function<void(TMessageKind kind, const std::string& text)>;

// Installs a presenter and returns the one it replaces. The default shows a
// modal message box with one OK button, or writes to standard error when
// there is no window system.
TMessagePresenter SetMessagePresenter(TMessagePresenter presenter);

void ShowMessage(const std::string& text);
void ShowErrorMessage(const std::string& text);

// Asks a yes-or-no question and returns true for Yes.
using TQuestionPresenter = std::function<bool(const std::string& text)>;

// Installs a presenter for questions and returns the one it replaces. The
// default shows a modal box with Yes and No, No the default button; without a
// window system it answers No.
TQuestionPresenter SetQuestionPresenter(TQuestionPresenter presenter);

bool AskYesNo(const std::string& text);

// The text as the default boxes show it: a number and the unit after it ("39.6 GB", "12 s") kept on
// one row by a no-break space.
std::string KeepingQuantitiesWhole(const std::string& text);
