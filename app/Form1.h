// TForm1: the calculator's one window, its controls and its four handlers.
#pragma once

#include "Forms.h"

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
};

// The window's layout, captions and event bindings.
extern const TFormDescription Form1Description;

extern TForm1* Form1;
