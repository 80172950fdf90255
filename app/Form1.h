// TForm1: the calculator's one window, its controls and its four handlers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Forms.h"
#include "Task.h"

class TForm1 : public TForm {
public:
    TGroupBox* GroupBox1 = nullptr;
    TButton* Button1 = nullptr;
    TMemo* Memo1 = nullptr;
    TEdit* Edit1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* Edit2 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;

    void Button1Click(TObject* Sender);
    void FormResize(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);

    explicit TForm1(TComponent* Owner);

    // A command's computation runs here, off the GUI thread; below the group
    // box, its progress and a Cancel button show when it takes a while.
    TBackgroundTask Task;
    TProgressPanel* ProgressPanel1 = nullptr;

private:
    // Runs compute on the worker and adds its line when it is done. Until then
    // the hourglass shows and the command buttons are off. If it fails or is
    // cancelled, the memo gets back `previous` (the lines a sqrt cleared).
    void RunCommand(std::function<std::string(ComputeContext&)> compute,
                    std::optional<std::vector<std::string>> previous);
    // Hourglass and buttons off while busy; afterwards the focus goes back to
    // the control that had it when the command started.
    void SetBusy(bool busy);
    TControl* focusBeforeCommand_ = nullptr;
    TControl* focusWhileBusy_ = nullptr;  // where the focus went when the buttons went off
};

// The window's layout, captions and event bindings.
extern const TFormDescription Form1Description;

extern TForm1* Form1;
