// TForm1's handlers: read the boxes, call the command, show its line.
#include "Form1.h"

#include <stdexcept>

#include "Commands.h"
#include "Convert.h"
#include "ResultSize.h"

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
    Task.OnProgress = [this](double fraction) {
        ProgressPanel1->SetPosition(fraction);
        ProgressPanel1->SetVisible(true);
    };
}

// sqrt: the memo keeps only the square root of Edit2 to Edit1 places.
void TForm1::Button1Click(TObject*) {
    const int places = StrToIntDef(Edit1->Text(), 0);
    const int value = StrToIntDef(Edit2->Text(), 0);
    CheckRadicand(value);  // a refused value or size leaves the memo as it was
    CheckSqrtFits(places, value, Method::Fast);
    std::vector<std::string> previous = Memo1->Lines->Take();  // the memo clears
    RunCommand([places, value](ComputeContext& c) { return SqrtLine(places, value, Method::Fast, c); },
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
    RunCommand([n](ComputeContext& c) { return FactorialLine(n, Method::Fast, c); }, std::nullopt);
}

void TForm1::RunCommand(std::function<std::string(ComputeContext&)> compute,
                        std::optional<std::vector<std::string>> previous) {
    auto context = std::make_shared<ComputeContext>();
    auto restore = [this, previous = std::make_shared<decltype(previous)>(std::move(previous))] {
        if (*previous) Memo1->Lines->Assign(std::move(**previous));
    };
    try {
        Task.Start([context, compute] { return compute(*context); },
                   {[context] { return context->Fraction(); }, [context] { context->Cancel(); }},
                   [this](std::string line) {
                       Memo1->Lines->Add(std::move(line));
                       SetBusy(false);
                   },
                   [this, restore](std::exception_ptr error) {
                       restore();
                       SetBusy(false);
                       try {
                           std::rethrow_exception(error);
                       } catch (const Cancelled&) {
                           // the user asked for it: nothing to report
                       } catch (const std::exception& e) {
                           Application->ShowException(e);
                       } catch (...) {
                           Application->ShowException(std::runtime_error(""));
                       }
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
        if (focusBeforeCommand_ && ActiveControl() == focusWhileBusy_) focusBeforeCommand_->SetFocus();
        focusBeforeCommand_ = focusWhileBusy_ = nullptr;
    }
}
