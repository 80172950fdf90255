// TForm1: the calculator's one window, its controls and its handlers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CommandBar.h"
#include "Commands.h"
#include "Pipeline.h"
#include "Forms.h"
#include "MenuOption.h"
#include "StatusPanel.h"
#include "StatusText.h"
#include "Task.h"
#include "Verify.h"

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
    // Left of the group box: the caret's line and place, the last command's
    // time, and beside the progress bar a running command's time.
    TStatusPanel* StatusPanel1 = nullptr;
    // "Verify results" in the memo's context menu: each line is checked before it is added.
    TMenuOption* VerifyResults = nullptr;
    // "Evaluate…" (Ctrl+E): an expression typed in a bar along the memo's foot; Enter adds its value.
    TCommandBar* EvaluateBar = nullptr;
    void EvaluateBarEnter(TObject* Sender);
    // Save As… from the memo: written on the worker with the progress and Cancel of a command.
    void MemoSave(TSaveJob job);

    // A command estimated to take longer than this many seconds asks first.
    double LongJobSeconds = kLongJobSeconds;
    // Replaces the check a plan made with "Verify results" on, when set; tests use it.
    std::function<Verdict(const CommandPlan& plan, const std::string& line, engine::ComputeContext&)>
        CheckOverride;

private:
    // Refuses what will not fit, asks before a long job, then runs the plan on the
    // worker and adds its line when it is done (and checked, where the plan checks).
    // Until then the hourglass shows and the command buttons are off. If it fails,
    // is cancelled or the check finds the line wrong, the memo gets back `previous`
    // (the lines a sqrt cleared); a cancel ends the command at once.
    void RunCommand(CommandPlan plan, bool clearsMemo);
    // True when the command may start: at once where its estimate is short, else when the user says yes.
    bool ConfirmLongJob(const CommandPlan& plan) const;
    void ShowCaret();
    CaretStatus caretStatus_;
    CaretStatus viewStatus_;  // its own: the top line in view is often not the caret's, and each keeps its line's point
    // Hourglass and buttons off while busy; afterwards the focus goes back to
    // the control that had it when the command started.
    void SetBusy(bool busy);
    TControl* focusBeforeCommand_ = nullptr;
    TControl* focusWhileBusy_ = nullptr;  // where the focus went when the buttons went off
};

// The window's layout, captions and event bindings.
extern const TFormDescription Form1Description;

extern TForm1* Form1;
