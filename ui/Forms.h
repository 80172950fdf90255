// The application object, forms made from their description, and the screen's cursor.
#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "Controls.h"
#include "FormDescription.h"

class QApplication;

// A top-level window. A form class makes its controls from its description in
// its constructor and binds its fields and handlers to them by name.
class TForm : public TControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    int ClientWidth() const;
    int ClientHeight() const;
    // Shows the form at its place, or where the screen is too small for it at
    // the current scale, as large as the screen allows and wholly on it.
    void Show();
    void Close();
    // The control of this form that has the focus, or would have it when the window is active; or nullptr.
    TControl* ActiveControl() const;

    TNotifyEvent OnResize;

private:
    void FitOnScreen();

protected:
    // Makes the form's controls, sets their properties and binds events to the
    // handlers named in the description. Throws std::logic_error for a class,
    // property or handler it does not know.
    void CreateFromDescription(const TFormDescription& description, const THandlerTable& handlers);

    // Points a field at the control of that name and class.
    template <class T>
    void Bind(T*& field, const std::string& name) {
        field = dynamic_cast<T*>(FindComponent(name));
        if (!field) throw std::logic_error("the form has no control " + name + " of the field's class");
    }
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Starts the window system. Throws std::runtime_error when there is no display.
    void Initialize();
    // Makes a form owned by the application; the first one made is the main window.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T(this);
        if (!mainForm_) mainForm_ = reference;
    }
    // Shows the main window and runs the message loop until it closes, then finalizes.
    void Run();
    // Destroys the forms, then the window system's state. Safe to call twice.
    void Finalize();
    // Shows the message of an exception in the standard modal error box.
    void ShowException(const std::exception& error);
    // Runs an event handler; an exception that escapes it is shown and the loop goes on.
    void Dispatch(const TNotifyEvent& handler, TObject* sender);

    TForm* MainForm() const { return mainForm_; }

private:
    std::unique_ptr<QApplication> qtApplication_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* const Application;

enum TCursor : int { crDefault = 0, crHourGlass = -11 };

class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    // The cursor over every window of the application.
    void SetCursor(TCursor cursor);

private:
    TCursor cursor_ = crDefault;
};

extern TScreen* const Screen;
