// The window's controls over Qt widgets: the properties and events the calculator's form uses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MemoContents.h"
#include "TextFile.h"

class QWidget;
class QLineEdit;
class MemoView;

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler; the argument is the object the event came from.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Owns the components made with it as owner; they die with it.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr, std::string name = {});
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    // The owned component of that name, or nullptr.
    TComponent* FindComponent(const std::string& name) const;

protected:
    // Destroys the owned components, newest first.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;  // owned
};

// A control shown on a form. Its widget belongs to the parent widget in Qt's
// sense; only a form deletes its own (top-level) widget.
class TControl : public TComponent {
public:
    TControl(TComponent* owner, std::string name, QWidget* widget);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    void SetWidth(int width);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    // Gives the control the keyboard focus (when its window next becomes active, if it is not).
    void SetFocus();
    bool Focused() const;
    // The tooltip: what the control does and its keys.
    void SetHint(const std::string& hint);
    std::string Hint() const;
    void SetTabOrder(int order) { tabOrder_ = order; }
    int TabOrder() const { return tabOrder_; }

    QWidget* Widget() const { return widget_; }

private:
    QWidget* widget_;
    int tabOrder_ = 0;
};

class TGroupBox : public TControl {
public:
    TGroupBox(TComponent* owner, std::string name, QWidget* parent);
    void SetCaption(const std::string& caption);
};

class TLabel : public TControl {
public:
    TLabel(TComponent* owner, std::string name, QWidget* parent);
    void SetCaption(const std::string& caption);
    // The control the label names: its caption is that control's name for screen readers.
    void SetFocusControl(TControl* control);
};

class TEdit : public TControl {
public:
    TEdit(TComponent* owner, std::string name, QWidget* parent);
    std::string Text() const;
    void SetText(const std::string& text);

private:
    QLineEdit* edit_;
};

class TButton : public TControl {
public:
    TButton(TComponent* owner, std::string name, QWidget* parent);
    void SetCaption(const std::string& caption);
    TNotifyEvent OnClick;
};

// The memo's lines: one entry per line, however many rows it wraps over.
class TStrings {
public:
    explicit TStrings(MemoView* view) : view_(view) {}
    void Add(std::string line);
    void Clear();
    int Count() const;
    const std::string& operator[](int index) const;

private:
    MemoView* view_;
};

class TMemo : public TControl {
public:
    TMemo(TComponent* owner, std::string name, QWidget* parent);
    void Clear() { Lines->Clear(); }
    MemoView* View() const { return view_; }
    // The caret's line (0 in an empty memo) and its character offset in that line.
    int CaretLine() const;
    std::size_t CaretColumn() const;
    // The first and the last character in view (their line and offset); on an empty memo, 0.
    TextPlace ViewBegin() const;
    TextPlace ViewEnd() const;
    // Removes every line and hands them over with the caret, the selection and the
    // view's place; Restore puts all back as it was.
    MemoContents TakeContents();
    void Restore(MemoContents contents);
    // What Ctrl+Z, or Undo in the context menu, gives back (the lines it replaces are the next Undo's).
    void SetUndo(MemoContents contents);
    // While a command runs: saving and undo wait, Esc is the command's.
    void SetBusy(bool busy);
    // Called after the caret moved, the view scrolled or the lines changed.
    TNotifyEvent OnCaretMoved;
    // Called with a save once its file is chosen, to run it; when unset the save runs at once.
    std::function<void(TSaveJob job)> OnSave;

private:
    MemoView* view_;
    std::unique_ptr<TStrings> lines_;

public:
    TStrings* const Lines;
};

// A thin progress bar and a Cancel button for a long computation; Esc anywhere
// in the window cancels as well. Hidden until shown, its bar and button with it
// (so screen readers do not report them as showing).
class TProgressPanel : public TControl {
public:
    TProgressPanel(TComponent* owner, std::string name, QWidget* parent);
    // From 0 to 1.
    void SetPosition(double fraction);
    double Position() const;
    void SetVisible(bool visible);
    // The tooltips of the bar and of Cancel.
    void SetHints(const std::string& bar, const std::string& cancel);
    TNotifyEvent OnCancel;
};
