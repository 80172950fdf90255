// TForm1's handlers: read the boxes, call the command, show its line.
#include "Form1.h"

#include "Commands.h"
#include "Convert.h"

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
}

// sqrt: the memo keeps only the square root of Edit2 to Edit1 places.
void TForm1::Button1Click(TObject*) {
    const int places = StrToIntDef(Edit1->Text(), 0);
    const int value = StrToIntDef(Edit2->Text(), 0);
    CheckRadicand(value);  // a refused value leaves the memo as it was
    Memo1->Clear();
    TBusyCursor busy;
    Memo1->Lines->Add(SqrtLine(places, value));
}

void TForm1::FormResize(TObject*) {
    if (Memo1) Memo1->SetWidth(ClientWidth());
}

void TForm1::Button2Click(TObject*) { Memo1->Lines->Clear(); }

// factorial: one more line, n! for the n in Edit1.
void TForm1::Button3Click(TObject*) {
    const int n = StrToInt(Edit1->Text());
    TBusyCursor busy;
    Memo1->Lines->Add(FactorialLine(n));
}
