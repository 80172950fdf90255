// TForm1's handlers: read the boxes, call the command, show its line.
#include "Form1.h"

#include <stdexcept>

#include "Commands.h"
#include "Convert.h"
#include "Dialogs.h"
#include "Exception.h"
#include "ResultSize.h"
#include "StatusText.h"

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
}

// sqrt: the memo keeps only the square root of Edit2 to Edit1 places.
void TForm1::Button1Click(TObject*) {
    const int places = StrToIntDef(Edit1->Text(), 0);
    const int value = StrToIntDef(Edit2->Text(), 0);
    CheckRadicand(value);  // a refused value or size, or a No, leaves the memo as it was
    CheckSqrtFits(places, value, Method::Fast);
    if (!ConfirmLongJob(EstimatedSqrtSeconds(places, value, Method::Fast), SqrtMemory(places, value, Method::Fast)))
        return;
    std::vector<std::string> previous = Memo1->Lines->Take();  // the memo clears
    RunCommand(
        "sqrt", [places, value](ComputeContext& c) { return SqrtLine(places, value, Method::Fast, c); },
        CheckIfVerifying([this, places, value](const std::string& line, ComputeContext& c) {
            return CheckSqrt(line, places, value, c);
        }),
        std::move(previous));
}

void TForm1::FormResize(TObject*) {
    if (Memo1) Memo1->SetWidth(ClientWidth());
}

void TForm1::Button2Click(TObject*) { Memo1->Lines->Clear(); }

// factorial: one more line, n! for the n in Edit1.
void TForm1::Button3Click(TObject*) {
    const int n = StrToInt(Edit1->Text());
    CheckFactorialFits(n, Method::Fast);
    if (!ConfirmLongJob(EstimatedFactorialSeconds(n, Method::Fast), FactorialMemory(n, Method::Fast))) return;
    RunCommand(
        "factorial", [n](ComputeContext& c) { return FactorialLine(n, Method::Fast, c); },
        CheckIfVerifying([this, n](const std::string& line, ComputeContext& c) { return CheckFactorial(line, n, c); }),
        std::nullopt);
}

bool TForm1::ConfirmLongJob(double seconds, double bytes) const {
    return seconds <= LongJobSeconds || AskYesNo(LongJobQuestion(seconds, bytes));
}

TForm1::Check TForm1::CheckIfVerifying(Check check) const { return VerifyResults->Checked() ? check : Check(); }

void TForm1::ShowCaret() {
    const int count = Memo1->Lines->Count();
    if (count == 0) {
        StatusPanel1->SetLineText("The memo is empty");
        StatusPanel1->SetPlaceText("");
        return;
    }
    const int index = Memo1->CaretLine();
    const std::string& line = (*Memo1->Lines)[index];
    StatusPanel1->SetLineText(caretStatus_.LineText(index, count, line));
    StatusPanel1->SetPlaceText(caretStatus_.PlaceText(line, Memo1->CaretColumn()));
}

namespace {

// A line that did not pass its check: never shown as a result.
class EResultCheckFailed : public Exception {
public:
    explicit EResultCheckFailed(const std::string& report)
        : Exception("The result did not pass its check and was not added: " + report +
                    ". This points to a fault in the program or in the machine (memory, processor); please "
                    "report it.") {}
};

}  // namespace

void TForm1::RunCommand(const std::string& name, Compute compute, Check check,
                        std::optional<std::vector<std::string>> previous) {
    auto context = std::make_shared<ComputeContext>(CommandOptions());
    auto restore = [this, previous = std::make_shared<decltype(previous)>(std::move(previous))] {
        if (*previous) Memo1->Lines->Assign(std::move(**previous));
    };
    auto ended = [this, name](const std::string& how, const std::string& after = "") {
        StatusPanel1->SetLastCommandText("Last command: " + name + how + DurationText(Task.Elapsed()) + after);
    };
    try {
        Task.Start(
            [context, compute, check] {
                std::string line = compute(*context);
                if (check) {
                    const Verdict verdict = check(line, *context);
                    if (!verdict.passed) throw EResultCheckFailed(verdict.report);
                }
                return line;
            },
            {[context] { return context->Fraction(); }, [context] { context->Cancel(); },
             [context] { return context->SecondsLeft(); }},
            [this, ended, verified = static_cast<bool>(check)](std::string line) {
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
    Screen->SetCursor(busy ? crHourGlass : crDefault);
    for (TButton* button : {Button1, Button2, Button3}) button->SetEnabled(!busy);
    if (busy) {
        focusWhileBusy_ = ActiveControl();
    } else {
        ProgressPanel1->SetVisible(false);
        StatusPanel1->SetRunningText("");
        if (focusBeforeCommand_ && ActiveControl() == focusWhileBusy_) focusBeforeCommand_->SetFocus();
        focusBeforeCommand_ = focusWhileBusy_ = nullptr;
    }
}
