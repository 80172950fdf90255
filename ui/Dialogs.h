// Modal messages: ShowMessage and the exception box, through a presenter tests can replace.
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
