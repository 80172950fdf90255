// TForm1's handlers: read the boxes, call the command, show its line.
#include "Form1.h"

#include <optional>
#include <stdexcept>

#include "Commands.h"
#include "Convert.h"
#include "Dialogs.h"
#include "Exception.h"
#include "Expression.h"
#include "Pipeline.h"
#include "ResultSize.h"
#include "StatusText.h"

using engine::ComputeContext;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    const THandlerTable handlers = {
        {"Button1Click", [this](TObject* s) { Button1Click(s); }},
        {"FormResize", [this](TObject* s) { FormResize(s); }},
        {"Button2Click", [this](TObject* s) { Button2Click(s); }},
        {"Button3Click", [this](TObject* s) { Button3Click(s); }},
    };
    CreateFromDescription(Form1Description, handlers);
    Bind(GroupBox1, "GroupBox1");
    Bind(Button1, "Button1");
    Bind(Memo1, "Memo1");
    Bind(Edit1, "Edit1");
    Bind(Label1, "Label1");
    Bind(Label2, "Label2");
    Bind(Edit2, "Edit2");
    Bind(Button2, "Button2");
    Bind(Button3, "Button3");

    // In the free strip under the group box: nothing of the layout moves.
    ProgressPanel1 = new TProgressPanel(this, "ProgressPanel1", Widget());
    ProgressPanel1->SetBounds(480, 404, 193, 24);
    ProgressPanel1->OnCancel = [this](TObject*) { Task.Cancel(); };
    // In the free area left of the group box, its bottom row level with the progress bar.
    StatusPanel1 = new TStatusPanel(this, "StatusPanel1", Widget());
    StatusPanel1->SetBounds(8, 304, 464, 124);
    Task.OnProgress = [this](double fraction) {
        ProgressPanel1->SetPosition(fraction);
        ProgressPanel1->SetVisible(true);
        StatusPanel1->SetRunningText(RunningText(Task.Elapsed(), Task.SecondsLeft()));
    };
    Memo1->OnCaretMoved = [this](TObject*) { ShowCaret(); };
    ShowCaret();

    VerifyResults = new TMenuOption(this, "VerifyResults", Memo1, "Verify results");
    EvaluateBar = new TCommandBar(this, "EvaluateBar", Memo1, "&Evaluate…", "Ctrl+E", "Evaluate:");
    EvaluateBar->OnEnter = [this](TObject* s) { EvaluateBarEnter(s); };
    Memo1->OnSave = [this](TSaveJob job) { MemoSave(std::move(job)); };

    // Each label names its edit for screen readers; each control says what it does.
    Label1->SetFocusControl(Edit1);
    Label2->SetFocusControl(Edit2);
    Edit1->SetHint("Decimal places of the square root, or n for the factorial");
    Edit2->SetHint("The whole number whose square root sqrt takes");
    Button1->SetHint("Square root of 數值: to 位數: decimal places, truncated; replaces the memo's lines "
                     "(Space or Enter when focused; Ctrl+Z gives them back)");
    Button3->SetHint("n! for the n in 位數:, added as one more line (Space or Enter when focused)");
    Button2->SetHint("Empties the memo (Space or Enter when focused; Ctrl+Z gives the lines back)");
    Memo1->SetHint("The results, one line each. Ctrl+F finds, Ctrl+G goes to a place, Ctrl+E evaluates, "
                   "Ctrl+S saves, Ctrl+C copies, Ctrl+Z undoes a clearing; Shift+F10 or the Menu key for more");
    ProgressPanel1->SetHints("The running command's progress", "Stops the running command (Esc)");
}

namespace {

// A whole number in 位數: beyond 32 bits asks for a result too long for the box: refused with its
// size, as any result too large for memory is. Other text is read as the commands always read it.
void RefuseHugePlaces(const std::string& text, CountOf what) {
    if (const double digits = HugeCountDigits(text, what); digits > 0)
        throw ERangeError("The result would be " + DigitCountText(digits) +
                          " digits long; 位數: takes at most " + Grouped(2147483647) + ".");
}

}  // namespace

// sqrt: the memo keeps only the square root of Edit2 to Edit1 places.
void TForm1::Button1Click(TObject*) {
    RefuseHugePlaces(Edit1->Text(), CountOf::kPlaces);
    const int places = StrToIntDef(Edit1->Text(), 0);
    // 數值: takes a whole number of any size; other text counts as 0.
    const std::string value = WholeNumber(Edit2->Text()).value_or("0");
    RunCommand(RootPlan(places, 2, value, VerifyResults->Checked()), true);
}

void TForm1::FormResize(TObject*) {
    if (Memo1) Memo1->SetWidth(ClientWidth());
}

void TForm1::Button2Click(TObject*) { Memo1->Lines->Clear(); }

// factorial: one more line, n! for the n in Edit1.
void TForm1::Button3Click(TObject*) {
    RefuseHugePlaces(Edit1->Text(), CountOf::kFactorial);
    const std::optional<std::string> number = WholeNumber(Edit1->Text());
    const int n = number && (*number)[0] == '-' && !TryStrToInt(*number) ? 0 : StrToInt(Edit1->Text());
    RunCommand(FactorialPlan(n, Method::Fast, VerifyResults->Checked()), false);
}

// Evaluate…: one more line, the value of the expression in the bar. An expression
// that does not parse or has no value is told in the bar, which keeps its text.
void TForm1::EvaluateBarEnter(TObject*) {
    CommandPlan plan;
    try {
        plan = EvalPlan(EvaluateBar->Text(), VerifyResults->Checked());
    } catch (const ESyntaxError& e) {
        return EvaluateBar->SetMessage(e.what());
    } catch (const EMathError& e) {
        return EvaluateBar->SetMessage(e.what());
    }
    RunCommand(std::move(plan), false);
}

bool TForm1::ConfirmLongJob(const CommandPlan& plan) const {
    const double seconds = PlanSeconds(plan);
    return seconds <= LongJobSeconds || AskYesNo(LongJobQuestion(seconds, PlanBytes(plan)));
}

void TForm1::ShowCaret() {
    const int count = Memo1->Lines->Count();
    if (count == 0) {
        StatusPanel1->SetLineText("The memo is empty");
        StatusPanel1->SetPlaceText("");
        StatusPanel1->SetViewText("");
        return;
    }
    const int index = Memo1->CaretLine();
    const std::string& line = (*Memo1->Lines)[index];
    StatusPanel1->SetLineText(caretStatus_.LineText(index, count, line));
    StatusPanel1->SetPlaceText(caretStatus_.PlaceText(line, Memo1->CaretColumn()));
    // The part of the top line in view, up to the view's end or the line's.
    const TextPlace top = Memo1->ViewBegin(), bottom = Memo1->ViewEnd();
    const std::string& shown = (*Memo1->Lines)[static_cast<int>(top.line)];
    StatusPanel1->SetViewText(
        viewStatus_.ViewText(shown, top.column, bottom.line == top.line ? bottom.column : shown.size()));
}

void TForm1::RunCommand(CommandPlan plan, bool clearsMemo) {
    RefuseIfTooLarge(plan);  // a refused size, or a No, leaves the memo as it was
    if (!ConfirmLongJob(plan)) return;
    if (plan.check && CheckOverride)
        plan.check = [override = CheckOverride, plan](const ResultLine& line, ComputeContext& c) {
            return override(plan, line.Text(c), c);
        };
    std::optional<MemoContents> previous;
    if (clearsMemo) previous = Memo1->TakeContents();  // the memo clears
    auto context = std::make_shared<ComputeContext>(CommandOptions());
    auto kept = std::make_shared<decltype(previous)>(std::move(previous));
    // A command that does not end with its line gives back the lines, the caret and the view as they were.
    auto restore = [this, kept] {
        if (*kept) Memo1->Restore(std::move(**kept));
    };
    auto ended = [this, name = plan.name](const std::string& how, const std::string& after = "") {
        StatusPanel1->SetLastCommandText("Last command: " + name + how + DurationText(Task.Elapsed()) + after);
    };
    try {
        Task.Start(
            [context, plan] { return RunPlan(plan, *context).line.Text(*context); },
            {[context] { return context->Fraction(); }, [context] { context->Cancel(); },
             [context] { return context->SecondsLeft(); }},
            [this, ended, kept, verified = static_cast<bool>(plan.check)](std::string line) {
                if (*kept && !(*kept)->lines.empty()) Memo1->SetUndo(std::move(**kept));  // Ctrl+Z gives them back
                Memo1->Lines->Add(std::move(line));
                SetBusy(false);
                ended(", ", verified ? ", result verified" : "");
            },
            [this, restore, ended](std::exception_ptr error) {
                restore();
                SetBusy(false);
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    ended(", failed after ");
                    Application->ShowException(e);
                } catch (...) {
                    ended(", failed after ");
                    Application->ShowException(std::runtime_error(""));
                }
            },
            [this, restore, ended] {  // the user asked for it: nothing to report
                restore();
                SetBusy(false);
                ended(", cancelled after ");
            });
    } catch (...) {
        restore();
        throw;
    }
    SetBusy(true);
}

void TForm1::SetBusy(bool busy) {
    // Disabled buttons lose the focus; when the command ends it goes back where
    // it was, unless the user has put it somewhere else meanwhile.
    if (busy) focusBeforeCommand_ = ActiveControl();
    // A button about to go off hands the focus to the memo, not to the next edit,
    // where the next key typed would replace its text.
    if (busy && (Button1->Focused() || Button2->Focused() || Button3->Focused())) Memo1->SetFocus();
    Screen->SetCursor(busy ? crHourGlass : crDefault);
    for (TButton* button : {Button1, Button2, Button3}) button->SetEnabled(!busy);
    EvaluateBar->SetBusy(busy);
    Memo1->SetBusy(busy);
    if (busy) {
        focusWhileBusy_ = ActiveControl();
    } else {
        ProgressPanel1->SetVisible(false);
        StatusPanel1->SetRunningText("");
        if (focusBeforeCommand_ && ActiveControl() == focusWhileBusy_) focusBeforeCommand_->SetFocus();
        focusBeforeCommand_ = focusWhileBusy_ = nullptr;
    }
}

// Save As…: the file is written on the worker, with a command's progress and Cancel; a
// cancel or a failure leaves an earlier file as it was. The lines cannot change meanwhile:
// the commands wait until it ends.
void TForm1::MemoSave(TSaveJob job) {
    if (Task.Busy()) return;
    const std::string path = job.path;
    auto said = [this](const std::string& how, const std::string& after = "") {
        StatusPanel1->SetLastCommandText("Last command: save, " + how + DurationText(Task.Elapsed()) + after);
    };
    TTaskWork save = SaveWork(std::move(job), [this] { return Task.Elapsed(); });
    Task.Start(
        std::move(save.work), std::move(save.control),
        [this, said, path](std::string) {
            SetBusy(false);
            said("", "; saved to " + path);
        },
        [this, said](std::exception_ptr error) {
            SetBusy(false);
            said("failed after ");
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Application->ShowException(e);
            }
        },
        [this, said, path] {
            SetBusy(false);
            said("cancelled after ", "; " + path + " is as it was");
        });
    SetBusy(true);
}
