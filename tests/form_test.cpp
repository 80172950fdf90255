// TForm1 driven by clicks and keys on the offscreen platform: layout, the commands, errors, copy, status, questions.
#include "Form1.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Convert.h"
#include "Dialogs.h"
#include "MemoPrompt.h"
#include "MemoView.h"
#include "ResultSize.h"
#include "StatusText.h"

using engine::ComputeContext;

namespace {

// Places of a square root long enough for its progress to show (after half a second) on a fast
// machine, its scratch warm from the run before: about 2 s here.
constexpr const char* kLongPlaces = "200000000";

const std::string kSqrt2 =
    "1.4142135623730950488016887242096980785696718753769480731766797379907324784621070388503875343276415727";
// An expression whose value takes long enough to show the progress and be cancelled.
const std::string kLongExpression = "7^300000000";
const std::string k100Factorial =
    "93326215443944152681699238856266700490715968264381621468592963895217599993229915608941463976156518286253"
    "697920827"
    "223758251185210916864000000000000000000000000";

// A shown TForm1 whose message boxes are recorded instead of shown.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetMessagePresenter(
            [this](TMessageKind kind, const std::string& text) { messages.emplace_back(kind, text); });
        form = new TForm1(Application);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        form->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }
    void TearDown() override {
        delete form;
        SetMessagePresenter(previous_);
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < form->Memo1->Lines->Count(); ++i) lines.push_back((*form->Memo1->Lines)[i]);
        return lines;
    }
    void Type(TEdit* edit, const std::string& text) {
        auto* line = static_cast<QLineEdit*>(edit->Widget());
        line->selectAll();
        QTest::keyClicks(line, QString::fromStdString(text));
    }
    void Click(TButton* button) { QTest::mouseClick(button->Widget(), Qt::LeftButton); }
    // A click on a command's button, then the wait for its line.
    void Run(TButton* button) {
        Click(button);
        WaitIdle();
    }
    void WaitIdle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Task.Busy(); }, 60'000));
    }
    std::string Focused() const {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : "";
    }
    bool ButtonsEnabled() const {
        return form->Button1->Enabled() && form->Button2->Enabled() && form->Button3->Enabled();
    }
    // The evaluate bar's prompt; Evaluate types over its text and presses Enter.
    MemoPrompt* EvaluateBar() const { return static_cast<MemoPrompt*>(form->EvaluateBar->Widget()); }
    void Evaluate(const std::string& text) {
        QLineEdit* field = EvaluateBar()->field();
        field->selectAll();
        if (text.empty()) QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromStdString(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
    void OpenEvaluateBar() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(EvaluateBar()->isVisible());
    }

    TForm1* form = nullptr;
    std::vector<std::pair<TMessageKind, std::string>> messages;

private:
    TMessagePresenter previous_;
};

TEST_F(Form1Test, StartsAsTheFormDescriptionSays) {
    EXPECT_EQ(Lines(), std::vector<std::string>{"Memo1"});
    EXPECT_EQ(form->Edit1->Text(), "100");
    EXPECT_EQ(form->Edit2->Text(), "2");
    EXPECT_EQ(form->Widget()->windowTitle().toStdString(), "LongInt");
    EXPECT_EQ(form->ClientWidth(), 688);
    EXPECT_EQ(form->ClientHeight(), 453);

    struct Place {
        TControl* control;
        int left, top, width, height;
    };
    for (const Place& p : std::vector<Place>{{form->GroupBox1, 480, 304, 193, 89},
                                             {form->Label1, 9, 27, 35, 14},
                                             {form->Label2, 9, 55, 35, 14},
                                             {form->Button1, 105, 12, 82, 25},
                                             {form->Edit1, 48, 24, 41, 22},
                                             {form->Edit2, 47, 53, 42, 22},
                                             {form->Button2, 105, 60, 82, 25},
                                             {form->Button3, 106, 37, 81, 23}}) {
        SCOPED_TRACE(p.control->Name());
        EXPECT_EQ(p.control->Left(), p.left);
        EXPECT_EQ(p.control->Top(), p.top);
        EXPECT_EQ(p.control->Width(), p.width);
        EXPECT_EQ(p.control->Height(), p.height);
    }
    // The memo spans the client width from the first resize on; its height stays.
    EXPECT_EQ(form->Memo1->Left(), 0);
    EXPECT_EQ(form->Memo1->Width(), form->ClientWidth());
    EXPECT_EQ(form->Memo1->Height(), 297);

    EXPECT_EQ(static_cast<QPushButton*>(form->Button1->Widget())->text(), "sqrt");
    EXPECT_EQ(static_cast<QPushButton*>(form->Button2->Widget())->text(), "Clear Memo");
    EXPECT_EQ(static_cast<QPushButton*>(form->Button3->Widget())->text(), "factorial");
    EXPECT_EQ(form->Widget()->font().family().toStdString(), "Courier New");
    EXPECT_EQ(form->Label1->Widget()->font().pixelSize(), 11);
}

TEST_F(Form1Test, TabGoesThroughTheGroupBoxThenTheMemo) {
    std::vector<std::string> order;
    QWidget* widget = form->Button1->Widget();
    for (int i = 0; i < 6; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible())
            widget = widget->nextInFocusChain();
        order.push_back(widget->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Button1", "Edit1", "Edit2", "Button2", "Button3", "Memo1"}));
}

TEST_F(Form1Test, ResizingKeepsTheMemoAsWideAsTheClientArea) {
    const QPoint groupBox = form->GroupBox1->Widget()->pos();
    for (const int width : {900, 500, 688}) {
        form->Widget()->resize(width, 453);
        EXPECT_EQ(form->Memo1->Width(), width);
        EXPECT_EQ(form->Memo1->Height(), 297);
        EXPECT_EQ(form->GroupBox1->Widget()->pos(), groupBox);
    }
}

TEST_F(Form1Test, ClearMemoEmptiesItAndIsQuietWhenEmpty) {
    Click(form->Button2);
    EXPECT_TRUE(Lines().empty());
    Click(form->Button2);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(Form1Test, FactorialAppendsAndSqrtReplaces) {
    Run(form->Button3);
    Run(form->Button3);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Memo1", k100Factorial, k100Factorial}));
    Run(form->Button1);
    EXPECT_EQ(Lines(), std::vector<std::string>{kSqrt2});
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Form1Test, CommandsReadWhatWasTyped) {
    struct Case {
        std::string edit1, edit2;
        TButton* TForm1::*button;
        std::string line;
    };
    for (const Case& c : std::vector<Case>{{"10", "3", &TForm1::Button1, "1.7320508075"},
                                           {"abc", "2", &TForm1::Button1, "1."},
                                           {"-3", "2", &TForm1::Button1, "1."},
                                           {"5", "abc", &TForm1::Button1, "0"},
                                           {"5", "2*3", &TForm1::Button1, "0"},
                                           {"5", "1.5", &TForm1::Button1, "0"},
                                           {"5", "16", &TForm1::Button1, "4"},
                                           // A whole number beyond 32 bits is taken whole.
                                           {"10", "2147483648", &TForm1::Button1, "46340.9500118415"},
                                           {"10", "99999999999", &TForm1::Button1, "316227.7660152567"},
                                           {"3", " 99999999999999999999 ", &TForm1::Button1, "9999999999.999"},
                                           {"20", "", &TForm1::Button3, "2432902008176640000"},
                                           {" 0 ", "", &TForm1::Button3, "1"}}) {
        Type(form->Edit1, c.edit1);
        Type(form->Edit2, c.edit2);
        Run(form->*c.button);
        EXPECT_EQ(Lines().back(), c.line) << c.edit1 << " / " << c.edit2;
    }
    EXPECT_TRUE(messages.empty());
}

// A line edit keeps 32,767 characters unless told otherwise; a pasted number of any length stays whole,
// in 數值: and in the evaluate bar.
TEST_F(Form1Test, APastedNumberOfAnyLengthStaysWhole) {
    const std::string tenTo100000 = "1" + std::string(100'000, '0');
    QApplication::clipboard()->setText(QString::fromStdString(tenTo100000));
    Type(form->Edit1, "0");
    auto* value = static_cast<QLineEdit*>(form->Edit2->Widget());
    value->selectAll();
    value->paste();
    Run(form->Button1);
    EXPECT_TRUE(Lines().back() == "1" + std::string(50'000, '0')) << Lines().back().size() << " characters";

    OpenEvaluateBar();
    QLineEdit* field = EvaluateBar()->field();
    field->selectAll();
    field->paste();
    QTest::keyClicks(field, "-1");
    QTest::keyClick(field, Qt::Key_Return);
    WaitIdle();
    EXPECT_TRUE(Lines().back() == std::string(100'000, '9')) << Lines().back().size() << " characters";
    EXPECT_TRUE(messages.empty());
}

TEST_F(Form1Test, FactorialOfATextThatIsNoIntegerShowsTheMessageAndAddsNothing) {
    Type(form->Edit1, "abc");
    Click(form->Button3);
    EXPECT_EQ(messages, (std::vector<std::pair<TMessageKind, std::string>>{
                            {TMessageKind::Error, "'abc' is not a valid integer value"}}));
    EXPECT_EQ(Lines(), std::vector<std::string>{"Memo1"});
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(Form1Test, NegativeRadicandIsRefusedAndTheMemoKeepsItsLines) {
    Run(form->Button3);
    // Beyond 32 bits the sign is found as the command runs, once the memo is cleared.
    for (const auto& [value, message] : std::vector<std::pair<std::string, std::string>>{
             {"-4", "Cannot take the square root of -4: the value must not be negative."},
             {"-99999999999", "Cannot take the square root of '-99999999999': the value must not be negative."}}) {
        SCOPED_TRACE(value);
        messages.clear();
        Type(form->Edit2, value);
        Click(form->Button1);
        WaitIdle();
        EXPECT_EQ(messages, (std::vector<std::pair<TMessageKind, std::string>>{{TMessageKind::Error, message}}));
        EXPECT_EQ(Lines(), (std::vector<std::string>{"Memo1", k100Factorial}));
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
}

TEST_F(Form1Test, TheMemoCopiesWhatIsSelected) {
    Run(form->Button3);
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Memo1\n" + k100Factorial);
}

TEST_F(Form1Test, HourglassAndDisabledButtonsWhileTheWorkRuns) {
    Type(form->Edit1, "300000");
    Click(form->Button3);
    EXPECT_TRUE(form->Task.Busy());
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_FALSE(form->Button1->Enabled());
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_FALSE(form->Button3->Enabled());
    Click(form->Button2);  // a disabled Clear Memo does nothing
    WaitIdle();
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[1].size(), 1512852u);  // 300000! has 1,512,852 digits
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(ButtonsEnabled());
}

// A long square root shows its progress; Esc or the Cancel button stops it, adds
// nothing, and gives back the lines the command had cleared.
TEST_F(Form1Test, ALongCommandShowsProgressAndCancels) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel button");
        form->Memo1->Lines->Add("kept");
        const std::vector<std::string> before = Lines();
        Type(form->Edit1, kLongPlaces);
        Click(form->Button1);
        EXPECT_TRUE(Lines().empty());  // the square root clears first
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return form->ProgressPanel1->Visible() && form->ProgressPanel1->Position() > 0; },
            30'000));
        EXPECT_NE(form->StatusPanel1->RunningText().find(" so far, "), std::string::npos)
            << form->StatusPanel1->RunningText();
        if (byKey) {
            QWidget* window = form->Widget();
            window->activateWindow();
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            QTest::mouseClick(form->ProgressPanel1->Widget()->findChild<QPushButton*>(), Qt::LeftButton);
        }
        WaitIdle();
        EXPECT_EQ(Lines(), before);
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(ButtonsEnabled());
        EXPECT_FALSE(form->ProgressPanel1->Visible());
        EXPECT_EQ(form->StatusPanel1->RunningText(), "");
        EXPECT_EQ(form->StatusPanel1->LastCommandText().rfind("Last command: sqrt, cancelled after ", 0), 0u)
            << form->StatusPanel1->LastCommandText();
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
    // A command after a cancelled one gives its line as ever.
    Type(form->Edit1, "100");
    Run(form->Button1);
    EXPECT_EQ(Lines(), std::vector<std::string>{kSqrt2});
}

// Beyond 32 bits, 位數: asks for a result of that many places: refused with its size.
TEST_F(Form1Test, PlacesBeyond32BitsAreRefusedWithTheResultsSize) {
    form->Memo1->Lines->Add(kSqrt2);
    Type(form->Edit1, "99999999999");
    Click(form->Button1);
    EXPECT_FALSE(form->Task.Busy());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, TMessageKind::Error);
    // "1." and the places: as many digits as the status would count on that line.
    EXPECT_EQ(messages[0].second.rfind("The result would be 100,000,000,000 digits long", 0), 0u)
        << messages[0].second;
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Memo1", kSqrt2}));
    EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(Form1Test, AResultTooLargeForMemoryIsRefusedBeforeAnythingChanges) {
    Type(form->Edit1, "2147483647");
    Click(form->Button3);
    EXPECT_FALSE(form->Task.Busy());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, TMessageKind::Error);
    EXPECT_NE(messages[0].second.find("The result would be 19,"), std::string::npos) << messages[0].second;
    EXPECT_EQ(Lines(), std::vector<std::string>{"Memo1"});
    EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(Form1Test, TheStatusFollowsTheCaretAndTellsTheLastCommandsTime) {
    EXPECT_EQ(form->StatusPanel1->LineText(), "Line 1 of 1: 5 characters");
    Run(form->Button1);
    EXPECT_EQ(form->StatusPanel1->LineText(), "Line 1 of 1: 101 digits");
    EXPECT_EQ(form->StatusPanel1->PlaceText(), "Caret after place 100");
    const std::string last = form->StatusPanel1->LastCommandText();
    EXPECT_EQ(last.rfind("Last command: sqrt, 0.", 0), 0u) << last;
    EXPECT_EQ(last.substr(last.size() - 2), " s");

    Run(form->Button3);
    EXPECT_EQ(form->StatusPanel1->LineText(), "Line 2 of 2: 158 digits");
    EXPECT_EQ(form->StatusPanel1->PlaceText(), "Caret after digit 158");
    EXPECT_EQ(form->StatusPanel1->LastCommandText().rfind("Last command: factorial, ", 0), 0u);

    // The keys and the mouse move the caret; the status follows.
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(form->StatusPanel1->LineText(), "Line 1 of 2: 101 digits");
    EXPECT_EQ(form->StatusPanel1->PlaceText(), "Caret before the point");
    QTest::keyClick(memo, Qt::Key_Right);
    QTest::keyClick(memo, Qt::Key_Right);
    QTest::keyClick(memo, Qt::Key_Right);
    EXPECT_EQ(form->StatusPanel1->PlaceText(), "Caret before place 2");
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(3, 2));
    EXPECT_EQ(form->StatusPanel1->PlaceText(), "Caret before the point");

    Click(form->Button2);
    EXPECT_EQ(form->StatusPanel1->LineText(), "The memo is empty");
    EXPECT_EQ(form->StatusPanel1->PlaceText(), "");
}

// A command estimated to run longer than the limit asks first; No leaves
// everything as it was, the focus included; Yes runs it.
TEST_F(Form1Test, ALongJobAsksFirst) {
    std::vector<std::string> questions;
    bool answer = false;
    const TQuestionPresenter previous = SetQuestionPresenter([&](const std::string& text) {
        questions.push_back(text);
        return answer;
    });
    form->LongJobSeconds = 0.001;  // √2 to 10^6 places is estimated at a few hundredths of a second
    form->Memo1->Lines->Add("kept");
    const std::vector<std::string> before = Lines();
    Type(form->Edit1, "1000000");
    for (TButton* button : {form->Button1, form->Button3}) {
        SCOPED_TRACE(button->Name());
        button->SetFocus();
        QTest::keyClick(button->Widget(), Qt::Key_Space);
        EXPECT_FALSE(form->Task.Busy());
        EXPECT_EQ(Lines(), before);
        EXPECT_TRUE(button->Focused());
    }
    ASSERT_EQ(questions.size(), 2u);
    // The estimate of the same model as the progress, and the command's peak memory.
    const CommandPlan sqrt = SqrtPlan(1000000, 2, Method::Fast, false);
    const CommandPlan factorial = FactorialPlan(1000000, Method::Fast, false);
    EXPECT_EQ(questions[0], LongJobQuestion(PlanSeconds(sqrt), PlanBytes(sqrt)));
    EXPECT_EQ(questions[1], LongJobQuestion(PlanSeconds(factorial), PlanBytes(factorial)));
    EXPECT_EQ(questions[0].rfind("about 0.", 0), 0u) << questions[0];

    answer = true;
    Type(form->Edit1, "100000");
    Run(form->Button3);
    EXPECT_EQ(questions.size(), 3u);
    ASSERT_EQ(Lines().size(), before.size() + 1);
    EXPECT_EQ(Lines().back().size(), 456574u);  // 100000! has 456,574 digits

    // A refusal for memory comes first, and alone.
    Type(form->Edit1, "2147483647");
    Click(form->Button3);
    SetQuestionPresenter(previous);
    EXPECT_EQ(questions.size(), 3u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second.rfind("The result would be", 0), 0u) << messages[0].second;
}

TEST_F(Form1Test, VerifyResultsIsAnOptionOfTheMemosMenuOffAtFirst) {
    QAction* option = nullptr;
    QTimer::singleShot(0, [&option] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == "Verify results") option = action;
        menu->close();
    });
    MemoView* memo = form->Memo1->View();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), memo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(memo, &event);
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->isCheckable());
    EXPECT_FALSE(option->isChecked());
    EXPECT_FALSE(form->VerifyResults->Checked());

    // On, with the real checks: right lines pass them.
    option->setChecked(true);
    EXPECT_TRUE(form->VerifyResults->Checked());
    Run(form->Button3);
    Run(form->Button1);
    Run(form->Button3);
    EXPECT_EQ(Lines(), (std::vector<std::string>{kSqrt2, k100Factorial}));
    EXPECT_TRUE(messages.empty());
    const std::string last = form->StatusPanel1->LastCommandText();
    EXPECT_EQ(last.substr(last.size() - 17), ", result verified") << last;
}

// With the option on, each line is checked before it is added; a line that
// fails its check is a fault: a message, and no line.
TEST_F(Form1Test, AVerifiedLineIsAddedAndOneThatFailsItsCheckIsNot) {
    std::vector<std::string> checked;
    bool right = true;
    form->CheckOverride = [&](const CommandPlan& plan, const std::string& line, ComputeContext&) {
        checked.push_back(plan.name + " " + line);
        return Verdict{right, "digit 7 is wrong"};
    };
    Type(form->Edit1, "10");
    Run(form->Button3);  // off: no check
    EXPECT_TRUE(checked.empty());

    form->VerifyResults->SetChecked(true);
    Run(form->Button3);
    Run(form->Button1);
    EXPECT_EQ(checked, (std::vector<std::string>{"factorial 3628800", "sqrt 1.4142135623"}));
    EXPECT_EQ(Lines(), std::vector<std::string>{"1.4142135623"});
    EXPECT_TRUE(messages.empty());

    right = false;
    for (TButton* button : {form->Button3, form->Button1}) {
        SCOPED_TRACE(button->Name());
        messages.clear();
        Run(button);
        EXPECT_EQ(Lines(), std::vector<std::string>{"1.4142135623"});  // the square root's cleared lines come back
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, TMessageKind::Error);
        EXPECT_EQ(messages[0].second.rfind("The result did not pass its check and was not added: digit 7 is wrong.", 0),
                  0u)
            << messages[0].second;
        EXPECT_TRUE(ButtonsEnabled());
    }
}

// Space on a focused button runs its command; when the command ends, however
// it ends, the focus is back on that button, so Space runs it again.
TEST_F(Form1Test, TheFocusGoesBackToTheButtonWhenTheCommandEnds) {
    struct Case {
        const char* ending;
        std::string edit1, edit2;
        TButton* TForm1::*button;
        bool cancel;
    };
    for (const Case& c : std::vector<Case>{{"done", "20", "2", &TForm1::Button3, false},
                                           {"done", "100", "2", &TForm1::Button1, false},
                                           {"refused", "100", "-4", &TForm1::Button1, false},
                                           {"refused", "abc", "2", &TForm1::Button3, false},
                                           {"refused", "2147483647", "2", &TForm1::Button3, false},
                                           {"cancelled", kLongPlaces, "2", &TForm1::Button1, true}}) {
        TButton* button = form->*c.button;
        SCOPED_TRACE(std::string(c.ending) + " " + button->Name());
        Type(form->Edit1, c.edit1);
        Type(form->Edit2, c.edit2);
        button->SetFocus();
        QTest::keyClick(button->Widget(), Qt::Key_Space);
        if (c.cancel) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return form->ProgressPanel1->Visible(); }, 30'000));
            QTest::keyClick(form->Widget(), Qt::Key_Escape);
        }
        WaitIdle();
        EXPECT_EQ(Focused(), button->Name());
    }
    // While the command runs the focus is on the memo, so a key typed replaces no
    // edit's text; focus the user moves meanwhile stays where they put it.
    Type(form->Edit1, "60000000");
    form->Button1->SetFocus();
    QTest::keyClick(form->Button1->Widget(), Qt::Key_Space);
    EXPECT_EQ(Focused(), "Memo1");
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_EQ(form->Edit1->Text(), "60000000");
    form->Edit2->SetFocus();
    QTest::keyClick(form->Widget(), Qt::Key_Escape);
    WaitIdle();
    EXPECT_EQ(Focused(), "Edit2");

    // A mouse click focuses the button; Space or Enter after the command runs it again.
    Type(form->Edit1, "5");
    Click(form->Button3);
    WaitIdle();
    EXPECT_EQ(Focused(), "Button3");
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        const int lines = form->Memo1->Lines->Count();
        QTest::keyClick(QApplication::focusWidget(), key);
        WaitIdle();
        EXPECT_EQ(form->Memo1->Lines->Count(), lines + 1);
        EXPECT_EQ(Focused(), "Button3");
    }
}

TEST_F(Form1Test, TheViewFollowsANewLineAddedBelowIt) {
    MemoView* memo = form->Memo1->View();
    form->Memo1->Lines->Add("1." + std::string(1'000'000, '4'));
    memo->setCaret({0, 0});
    ASSERT_EQ(memo->firstVisibleRow(), 0);
    Type(form->Edit1, "10");
    Run(form->Button3);
    EXPECT_EQ(Lines().back(), "3628800");
    EXPECT_EQ(memo->caret(), (MemoView::Position{2, 7}));
    EXPECT_TRUE(memo->isVisible(memo->caret()));
}

// Ctrl+F: Enter finds the next, Shift+Enter the previous, "not found" when
// there is none; Esc closes the bar, the memo has the focus and the selection.
TEST_F(Form1Test, TheFindBarFindsForwardBackwardAndSaysWhenNotFound) {
    form->Memo1->Lines->Add("1.41421356");
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    memo->setCaret({0, 0});
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    MemoPrompt* bar = memo->findBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), bar->field());
    QTest::keyClicks(bar->field(), "1");
    struct Step {
        Qt::KeyboardModifiers modifiers;
        MemoView::Position anchor;
    };
    for (const Step& step : std::vector<Step>{{Qt::NoModifier, {0, 4}},  // "Memo1"
                                              {Qt::NoModifier, {1, 0}},
                                              {Qt::NoModifier, {1, 3}},
                                              {Qt::NoModifier, {1, 6}},
                                              {Qt::NoModifier, {0, 4}},  // wrapped to the top
                                              {Qt::ShiftModifier, {1, 6}},
                                              {Qt::ShiftModifier, {1, 3}}}) {
        QTest::keyClick(bar->field(), Qt::Key_Return, step.modifiers);
        EXPECT_EQ(memo->anchor(), step.anchor);
        EXPECT_EQ(memo->selectedText(), "1");
        EXPECT_EQ(bar->message(), "");
    }
    QTest::keyClicks(bar->field(), "9");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(bar->message(), "not found");
    EXPECT_EQ(memo->anchor(), (MemoView::Position{1, 3}));
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->selectedText(), "1");
    EXPECT_FALSE(form->Task.Busy());
}

// Ctrl+G: a place of the caret's line; one past its end gives a message in the box and nothing else.
TEST_F(Form1Test, GoToPutsTheCaretAtAPlaceOrSaysTheLineIsShorter) {
    form->Memo1->Lines->Add("1." + std::string(100'000, '7'));
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    memo->setCaret({1, 0});
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    MemoPrompt* box = memo->goToBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), box->field());
    QTest::keyClicks(box->field(), "100001");
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->message(), "this line has 100,000 decimal places");
    EXPECT_EQ(memo->caret(), (MemoView::Position{1, 0}));
    box->field()->clear();
    QTest::keyClicks(box->field(), "99999");
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->caret(), (MemoView::Position{1, 100'000}));
    EXPECT_TRUE(memo->isVisible(memo->caret()));
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(box->field(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

// A text field that takes Ctrl+E for itself, as line edits do on X11 (End).
class ClaimsCtrlE : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_E && key->modifiers() == Qt::ControlModifier) event->accept();
        return false;
    }
};

// Ctrl+E, wherever the focus is, or "Evaluate…" in the memo's menu opens the evaluate
// bar with the focus in its field; Esc closes it and the memo has the focus.
TEST_F(Form1Test, CtrlEOrTheMemosMenuOpensTheEvaluateBar) {
    MemoPrompt* bar = EvaluateBar();
    EXPECT_FALSE(bar->isVisible());
    ClaimsCtrlE claim;
    form->Edit2->Widget()->installEventFilter(&claim);
    for (TControl* from : std::vector<TControl*>{form->Memo1, form->Button1, form->Edit2}) {
        SCOPED_TRACE(from->Name());
        from->SetFocus();
        OpenEvaluateBar();
        EXPECT_EQ(QApplication::focusWidget(), bar->field());
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), form->Memo1->View());
    }

    bool found = false;
    QTimer::singleShot(0, [&found] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == "&Evaluate…") {
                found = true;
                EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
                action->trigger();
            }
        menu->close();
    });
    MemoView* memo = form->Memo1->View();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), memo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(memo, &event);
    EXPECT_TRUE(found);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(form->Widget()->focusWidget(), bar->field());
}

// Enter adds the value below the memo's lines, as the factorial adds its line; the
// bar stays open with the text selected, so the next expression types over it.
TEST_F(Form1Test, EvaluateAddsTheValueAsOneMoreLine) {
    form->Memo1->Lines->Add(kSqrt2);
    OpenEvaluateBar();
    MemoPrompt* bar = EvaluateBar();
    Evaluate("2^100");
    WaitIdle();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Memo1", kSqrt2, "1267650600228229401496703205376"}));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->message(), "");
    EXPECT_EQ(QApplication::focusWidget(), bar->field());
    EXPECT_EQ(bar->field()->selectedText().toStdString(), "2^100");
    const std::string last = form->StatusPanel1->LastCommandText();
    EXPECT_EQ(last.rfind("Last command: eval, 0.", 0), 0u) << last;
    EXPECT_EQ(form->StatusPanel1->LineText(), "Line 3 of 3: 31 digits");

    QTest::keyClicks(bar->field(), "-7 * (3 - 10) % 5 + 100!/98!");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    WaitIdle();
    EXPECT_EQ(Lines().back(), "9904");
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// What is wrong with the text is told in the bar, which keeps it for correcting; a
// fault found only as the command runs, or a refusal, is told as any command's.
TEST_F(Form1Test, EvaluateTellsWhatIsWrongAndAddsNothing) {
    OpenEvaluateBar();
    MemoPrompt* bar = EvaluateBar();
    struct Case {
        std::string text;
        std::string inBar;  // the bar's message, or
        std::string box;    // the start of the error box's
    };
    for (const Case& c : std::vector<Case>{
             {"1+", "Syntax error at column 3: the expression ends where a number was expected.", ""},
             {"", "Syntax error at column 1: the expression is empty.", ""},
             {"(2", "Syntax error at column 1: '(' is never closed.", ""},
             {"1/0", "Division by zero (at column 2)", ""},
             {"sqrt(-4)", "The square root of a negative number (at column 1)", ""},
             {"1/(10^2000 - 10^2000)", "", "Division by zero (at column 2)"},
             {"10^10^15", "", "The result would be "}}) {
        SCOPED_TRACE(c.text);
        messages.clear();
        Evaluate(c.text);
        WaitIdle();
        EXPECT_EQ(bar->message(), c.inBar);
        if (c.box.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].first, TMessageKind::Error);
            EXPECT_EQ(messages[0].second.rfind(c.box, 0), 0u) << messages[0].second;
        }
        EXPECT_EQ(Lines(), std::vector<std::string>{"Memo1"});
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->field()->text().toStdString(), c.text);
        // Refused at once, the text stays as typed for correcting; a started command selects it.
        EXPECT_EQ(bar->field()->hasSelectedText(), c.text == "1/(10^2000 - 10^2000)");
        EXPECT_TRUE(ButtonsEnabled());
    }
    // Corrected, the text gives its line and the message goes.
    Evaluate("1/7");
    WaitIdle();
    EXPECT_EQ(bar->message(), "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Memo1", "0"}));
}

// With "Verify results" on, the value is checked before its line is added.
TEST_F(Form1Test, EvaluateVerifiesItsLineWhenAsked) {
    std::vector<std::string> checked;
    bool right = true;
    form->CheckOverride = [&](const CommandPlan& plan, const std::string& line, ComputeContext&) {
        checked.push_back(plan.name + " " + line);
        return Verdict{right, "digit 7 is wrong"};
    };
    OpenEvaluateBar();
    Evaluate("2^100");
    WaitIdle();
    EXPECT_TRUE(checked.empty());
    form->VerifyResults->SetChecked(true);
    Evaluate("2^100");
    WaitIdle();
    EXPECT_EQ(checked, std::vector<std::string>{"eval 1267650600228229401496703205376"});
    EXPECT_EQ(Lines().size(), 3u);
    right = false;
    Evaluate("2^100");
    WaitIdle();
    EXPECT_EQ(Lines().size(), 3u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second.rfind("The result did not pass its check", 0), 0u) << messages[0].second;

    // The real check passes a right line and says so.
    form->CheckOverride = nullptr;
    messages.clear();
    Evaluate("3^1000 - 3^999");
    WaitIdle();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Lines().size(), 4u);
    const std::string last = form->StatusPanel1->LastCommandText();
    EXPECT_EQ(last.substr(last.size() - 17), ", result verified") << last;
}

// While the value is computed the bar keeps its text and Enter waits; Esc cancels
// as it cancels any command, and the bar stays open with the focus in it.
TEST_F(Form1Test, EscCancelsARunningEvaluation) {
    OpenEvaluateBar();
    MemoPrompt* bar = EvaluateBar();
    const std::string text = kLongExpression;
    Evaluate(text);
    ASSERT_TRUE(form->Task.Busy());
    EXPECT_TRUE(bar->field()->isReadOnly());
    EXPECT_FALSE(ButtonsEnabled());
    QTest::keyClicks(bar->field(), "9");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(bar->field()->text().toStdString(), text);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->ProgressPanel1->Visible(); }, 30'000));
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    WaitIdle();
    EXPECT_EQ(Lines(), std::vector<std::string>{"Memo1"});
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->field()->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), bar->field());
    EXPECT_EQ(form->StatusPanel1->LastCommandText().rfind("Last command: eval, cancelled after ", 0), 0u)
        << form->StatusPanel1->LastCommandText();
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
}

// The memo's rows end above the open bar: a line added at the foot of a full memo
// shows above it, and stays in view when a message makes the bar taller.
TEST_F(Form1Test, TheEvaluateBarHidesNoLine) {
    for (int i = 0; i < 60; ++i) form->Memo1->Lines->Add(std::to_string(i));
    MemoView* memo = form->Memo1->View();
    const int fullHeight = memo->viewport()->height();
    memo->setFocus();
    OpenEvaluateBar();
    MemoPrompt* bar = EvaluateBar();
    auto caretAboveTheBar = [&] {
        return memo->isVisible(memo->caret()) && memo->viewport()->geometry().bottom() < bar->geometry().top() &&
               bar->geometry().bottom() < memo->height();
    };
    EXPECT_TRUE(caretAboveTheBar());
    Evaluate("3^3");
    WaitIdle();
    EXPECT_EQ(Lines().back(), "27");
    EXPECT_TRUE(caretAboveTheBar());
    const int barHeight = bar->height();
    Evaluate("1+");
    EXPECT_GT(bar->height(), barHeight);
    EXPECT_TRUE(caretAboveTheBar());
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_EQ(memo->viewport()->height(), fullHeight);
    EXPECT_TRUE(memo->isVisible(memo->caret()));
}

namespace {

// Answers the file dialog that is about to open: types path where its focus
// is (noting whether that is its file-name field) and presses Enter, then says
// yes to the question whether to replace an existing file.
void AnswerSaveDialog(const QString& path, bool* typedInNameField) {
    auto* timer = new QTimer(qApp);  // the application's: gone with it even when the test ends first
    QObject::connect(timer, &QTimer::timeout, [timer, path, typedInNameField] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* question = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = question->button(QMessageBox::Yes)) yes->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* field = qobject_cast<QLineEdit*>(dialog->focusWidget());
            *typedInNameField = field != nullptr;
            if (!field) return dialog->reject(), timer->deleteLater();
            field->setText(path);
            // Queued: the question that Enter may raise must find this timer free to tick.
            QMetaObject::invokeMethod(
                field, [field] { QTest::keyClick(field, Qt::Key_Return); }, Qt::QueuedConnection);
        } else if (!modal) {
            timer->deleteLater();
        }
    });
    timer->start(20);
}

std::string Contents(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Ctrl+S: the dialog's name field has the focus; the lines are written each
// with a newline. A save that fails shows why and leaves an earlier file as it was.
TEST_F(Form1Test, SaveWritesTheLinesAndAFailureKeepsTheEarlierFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("digits.txt");
    form->Memo1->Lines->Add(std::string(100'000, '3'));
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    bool typedInNameField = false;
    AnswerSaveDialog(path, &typedInNameField);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    WaitIdle();
    EXPECT_TRUE(typedInNameField);
    EXPECT_EQ(form->StatusPanel1->LastCommandText().rfind("Last command: save, ", 0), 0u);
    const std::string where = "; saved to " + path.toStdString();
    EXPECT_EQ(form->StatusPanel1->LastCommandText().substr(form->StatusPanel1->LastCommandText().size() - where.size()),
              where);
    const std::string saved = "Memo1\n" + std::string(100'000, '3') + "\n";
    EXPECT_EQ(Contents(path), saved);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->Widget()->focusWidget(), memo);
    // The offscreen platform does not give the window back its activation when the dialog closes.
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));

    // The file may grow to 4 KiB only: the write fails part way.
    form->Memo1->Lines->Add("more");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{4096, limit.rlim_max};
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    AnswerSaveDialog(path, &typedInNameField);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    WaitIdle();
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, TMessageKind::Error);
    EXPECT_EQ(messages[0].second, "Could not save " + path.toStdString() + ": File too large.");
    EXPECT_EQ(Contents(path), saved);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"digits.txt"});

}

// The offscreen screen is 800 × 600: the design place (192, 114) would put the
// window's right edge at 888, so it moves; a window larger than the screen shrinks.
TEST_F(Form1Test, TheWholeWindowIsOnTheScreen) {
    QWidget* window = form->Widget();
    const QRect screen = window->screen()->availableGeometry();
    ASSERT_LT(screen.width(), 192 + 696);
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->frameGeometry().x();
    EXPECT_EQ(form->ClientWidth(), 688);
    EXPECT_EQ(form->ClientHeight(), 453);
    window->resize(screen.width() + 100, screen.height() + 100);
    form->Show();
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
}

// The frame's top line runs through the caption, above the box's top control.
TEST_F(Form1Test, TheGroupBoxFrameRunsThroughItsCaption) {
    const QImage box = form->GroupBox1->Widget()->grab().toImage();
    const QColor background = form->GroupBox1->Widget()->palette().color(QPalette::Window);
    int frameTop = -1;
    for (int y = 0; y < box.height() && frameTop < 0; ++y)
        if (box.pixelColor(box.width() - 3, y) != background) frameTop = y;
    EXPECT_GT(frameTop, 0);
    EXPECT_LT(frameTop, form->Button1->Top());
    EXPECT_LT(frameTop, form->Edit1->Top());
}

TEST(Dispatch, ShowsWhatEscapesAHandlerAndGoesOn) {
    std::vector<std::string> shown;
    const TMessagePresenter previous =
        SetMessagePresenter([&shown](TMessageKind, const std::string& text) { shown.push_back(text); });
    Application->Dispatch([](TObject*) { throw std::runtime_error("boom"); }, nullptr);
    Application->Dispatch([](TObject*) { throw 42; }, nullptr);
    Application->Dispatch([](TObject*) { throw std::bad_alloc(); }, nullptr);
    SetMessagePresenter(previous);
    EXPECT_EQ(shown, (std::vector<std::string>{"boom", "",
                                               "Out of memory: the result is too large for this machine."}));
}

// A perfect square's line is one short number whatever the place count: under a memory
// limit that refuses √2 to 2,147,483,647 places, √16 to as many is 4.
TEST_F(Form1Test, APerfectSquareIsNotRefusedForItsPlaces) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow: no address-space limit fits";
#endif
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limited = before;
    limited.rlim_cur =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
    if (before.rlim_max != RLIM_INFINITY && limited.rlim_cur > before.rlim_max)
        GTEST_SKIP() << "a lower hard limit";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    Type(form->Edit1, "2147483647");
    Click(form->Button1);
    Type(form->Edit2, "16");
    Run(form->Button1);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].second.find("The result would be 2,147,483,648 digits long"), std::string::npos)
        << messages[0].second;
    EXPECT_EQ(lines, std::vector<std::string>{"4"});
}

// A text that is no integer is quoted in the message with its control characters as escapes, and shortened.
TEST_F(Form1Test, TheConversionMessageQuotesTheTextSafely) {
    for (const auto& [text, quoted] : std::vector<std::pair<std::string, std::string>>{
             {"12\n\x1b[2J", "'12\\n\\x1B[2J'"},
             {std::string(100, '9') + "x", "'" + std::string(16, '9') + "…" + std::string(15, '9') + "x'"},
         }) {
        messages.clear();
        form->Edit1->SetText(text);
        Click(form->Button3);
        EXPECT_EQ(messages, (std::vector<std::pair<TMessageKind, std::string>>{
                                {TMessageKind::Error, quoted + " is not a valid integer value"}}));
        EXPECT_EQ(Lines(), std::vector<std::string>{"Memo1"});
    }
}

}  // namespace

namespace {

// The drawn centre of the character at `index` of the memo's last line, found from the
// pixels of the memo drawn with that character and with another in its place.
QPointF DrawnCentre(TMemo* memo, std::size_t index) {
    MemoView* view = memo->View();
    const MemoContents before = memo->TakeContents();
    auto draw = [&](char c) {
        MemoContents changed = before;
        changed.lines.back()[index] = c;
        memo->Restore(std::move(changed));
        return view->viewport()->grab().toImage();
    };
    const QImage a = draw(before.lines.back()[index] == '1' ? '8' : '1'), b = draw(before.lines.back()[index]);
    memo->Restore(before);
    int left = a.width(), right = -1, top = a.height(), bottom = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    const qreal ratio = a.devicePixelRatio();
    return {(left + right + 1) / 2.0 / ratio, (top + bottom + 1) / 2.0 / ratio};
}

}  // namespace

// √2 to 100 places: a click just left of a digit's drawn centre puts the caret before
// that place, and the status names it; Shift+End then selects to the row's end only.
TEST_F(Form1Test, AClickOnADigitIsDrawnThere) {
    Run(form->Button1);
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    for (const int place : {1, 50, 85, 90, 100}) {
        SCOPED_TRACE(place);
        const std::size_t index = static_cast<std::size_t>(place) + 1;  // "1." first
        const QPointF centre = DrawnCentre(form->Memo1, index);
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {},
                          QPointF(centre.x() - memo->advance() / 4, centre.y()).toPoint());
        EXPECT_EQ(form->StatusPanel1->PlaceText(), "Caret before place " + std::to_string(place));
    }
    QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
    const std::size_t columns = static_cast<std::size_t>(memo->columns());
    const std::size_t rowEnd = std::min(kSqrt2.size(), (101 / columns + 1) * columns);
    EXPECT_EQ(memo->selectedText(), kSqrt2.substr(101, rowEnd - 101));
}

// Save As onto a link writes the file it names; onto a device, straight into it with its
// error told; into a folder it may not write in, an error and no file. The status says
// where a save went.
TEST_F(Form1Test, SaveWritesThroughLinksAndIntoDevices) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("target.txt"), link = folder.filePath("link.txt");
    std::ofstream(target.toStdString()) << "old\n";
    ASSERT_TRUE(QFile::link("target.txt", link));
    MemoView* memo = form->Memo1->View();
    struct Case {
        QString path;
        std::string error;  // "" when it saves
    };
    const std::string locked = "/sys/digits.txt";  // no one may make a file there, root neither
    for (const Case& c : std::vector<Case>{{link, ""},
                                           {"/dev/null", ""},
                                           {"/dev/full", "Could not save /dev/full: No space left on device."},
                                           {QString::fromStdString(locked),
                                            "Could not save " + locked + ": Permission denied."}}) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        form->MemoSave(memo->saveJob(c.path.toStdString(), false));
        WaitIdle();
        if (c.error.empty()) {
            EXPECT_TRUE(messages.empty());
            const std::string last = form->StatusPanel1->LastCommandText();
            EXPECT_NE(last.find("; saved to " + c.path.toStdString()), std::string::npos) << last;
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].second, c.error);
        }
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Contents(target), "Memo1\n");
    EXPECT_TRUE(QFileInfo("/dev/null").exists() && !QFileInfo("/dev/null").isFile());
}

// A save runs on the worker with the command's progress and Cancel; a cancel leaves the
// earlier file as it was and no temporary file beside it.
TEST_F(Form1Test, ACancelledSaveLeavesTheEarlierFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("digits.txt");
    std::ofstream(path.toStdString()) << "earlier\n";
    form->Memo1->Lines->Add(std::string(128 << 20, '7'));
    MemoView* memo = form->Memo1->View();
    form->MemoSave(memo->saveJob(path.toStdString(), false));
    ASSERT_TRUE(form->Task.Busy());
    EXPECT_FALSE(ButtonsEnabled());
    QTest::keyClick(form->Widget(), Qt::Key_Escape);
    WaitIdle();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Contents(path) == "earlier\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"digits.txt"});
    EXPECT_EQ(form->StatusPanel1->LastCommandText().rfind("Last command: save, cancelled after ", 0), 0u)
        << form->StatusPanel1->LastCommandText();
    EXPECT_TRUE(ButtonsEnabled());
    form->Memo1->Lines->Clear();
}

// A cancelled square root gives back the lines with the caret, the selection and the
// view where they were, not shown from their top.
TEST_F(Form1Test, ACancelGivesBackTheViewAsItWas) {
    for (int i = 0; i < 40; ++i) form->Memo1->Lines->Add(std::string(500, static_cast<char>('0' + i % 10)));
    MemoView* memo = form->Memo1->View();
    memo->setCaret({20, 250});
    memo->setCaret({21, 10}, true);
    const std::int64_t top = memo->firstVisibleRow();
    ASSERT_GT(top, 0);
    Type(form->Edit1, "60000000");
    Click(form->Button1);
    ASSERT_TRUE(form->Task.Busy());
    EXPECT_EQ(form->Memo1->Lines->Count(), 0);
    QTest::keyClick(form->Widget(), Qt::Key_Escape);
    WaitIdle();
    EXPECT_EQ(form->Memo1->Lines->Count(), 41);
    EXPECT_EQ(memo->firstVisibleRow(), top);
    EXPECT_EQ(memo->anchor(), (MemoView::Position{20, 250}));
    EXPECT_EQ(memo->caret(), (MemoView::Position{21, 10}));
}

// Ctrl+Z, or Undo in the menu, gives back what Clear Memo or a square root cleared;
// again, it gives back what the undo replaced.
TEST_F(Form1Test, UndoGivesBackWhatTheLastClearingTook) {
    Run(form->Button3);
    const std::vector<std::string> before = Lines();
    MemoView* memo = form->Memo1->View();
    Click(form->Button2);
    EXPECT_TRUE(Lines().empty());
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(), before);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);  // an empty memo is nothing to give back
    EXPECT_EQ(Lines(), before);
    // Lines added after a clearing are what an undo replaces: the next undo gives them back.
    Click(form->Button2);
    Type(form->Edit1, "5");
    Run(form->Button3);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(), before);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(), std::vector<std::string>{"120"});
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    Type(form->Edit1, "100");
    Click(form->Button2);
    Click(form->Button2);  // clearing an empty memo keeps what the last clearing took
    Run(form->Button1);
    EXPECT_EQ(Lines(), std::vector<std::string>{kSqrt2});
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(), before);
}

namespace {

// The memo's context menu, opened by `open`: its items' texts with their shortcuts.
std::vector<std::string> MenuItems(const std::function<void()>& open) {
    std::vector<std::string> items;
    QTimer::singleShot(0, [&items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items.push_back(action->text().toStdString() +
                                (action->shortcut().isEmpty() ? "" : " " + action->shortcut().toString().toStdString()));
        menu->close();
    });
    open();
    return items;
}

}  // namespace

// The context menu names every tool with its keys; Shift+F10 opens it as the Menu key does.
TEST_F(Form1Test, TheContextMenuListsTheToolsWithTheirKeys) {
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    const std::vector<std::string> expected = {
        "&Undo Ctrl+Z", "&Copy Ctrl+C", "Select &All Ctrl+A", "&Find… Ctrl+F", "&Go to Place… Ctrl+G",
        "&Evaluate… Ctrl+E", "&Save As… Ctrl+S", "Save Se&lection As… Ctrl+Shift+S", "Verify results"};
    EXPECT_EQ(MenuItems([memo] {
                  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), memo->mapToGlobal(QPoint(5, 5)));
                  QApplication::sendEvent(memo, &event);
              }),
              expected);
    EXPECT_EQ(MenuItems([memo] { QTest::keyClick(memo, Qt::Key_F10, Qt::ShiftModifier); }), expected);
}

// Every control says what it does and its keys.
TEST_F(Form1Test, EachControlHasATooltip) {
    for (TControl* control : std::vector<TControl*>{form->Edit1, form->Edit2, form->Button1, form->Button2,
                                                     form->Button3, form->Memo1}) {
        SCOPED_TRACE(control->Name());
        EXPECT_GT(control->Hint().size(), 20u);
    }
    EXPECT_NE(form->Memo1->Hint().find("Ctrl+F"), std::string::npos);
    EXPECT_NE(form->ProgressPanel1->Widget()->findChild<QPushButton*>()->toolTip().indexOf("Esc"), -1);
}

// A long line: the status tells which of its places are in view, and the scroll bar's
// thumb stays large enough to take with the mouse.
TEST_F(Form1Test, TheStatusTellsThePlacesInView) {
    form->Memo1->Lines->Clear();
    form->Memo1->Lines->Add("1." + std::string(10'000'000, '4'));
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    memo->setCaret({0, 5'000'000});
    const TextPlace begin = memo->viewBegin(), end = memo->viewEnd();
    EXPECT_LE(begin.column, 5'000'000u);
    EXPECT_GT(end.column, 5'000'000u);
    EXPECT_EQ(form->StatusPanel1->ViewText(),
              "Showing places " + Grouped(begin.column - 1) + "\u2013" + Grouped(end.column - 2));
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(form->StatusPanel1->ViewText().rfind("Showing places 1\u2013", 0), 0u) << form->StatusPanel1->ViewText();

    QScrollBar* bar = memo->verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = bar->value();
    option.rect = bar->rect();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_GE(thumb.height(), 32);
    // An empty memo shows no places.
    form->Memo1->Lines->Clear();
    EXPECT_EQ(form->StatusPanel1->ViewText(), "");
}

// Screen readers: each edit is named by its label; the memo reads its text, caret and
// selection through Qt's text interface; the find and go-to bars are in the tree; the
// hidden progress bar and Cancel are not showing.
TEST_F(Form1Test, ScreenReadersReadTheWindow) {
    auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).toStdString();
    };
    EXPECT_EQ(name(form->Edit1->Widget()), "位數:");
    EXPECT_EQ(name(form->Edit2->Widget()), "數值:");

    form->Memo1->Lines->Add("1.41");
    MemoView* memo = form->Memo1->View();
    QAccessibleInterface* memoInterface = QAccessible::queryAccessibleInterface(memo);
    ASSERT_NE(memoInterface, nullptr);
    EXPECT_EQ(memoInterface->text(QAccessible::Name).toStdString(), "Results");
    EXPECT_TRUE(memoInterface->state().readOnly);
    QAccessibleTextInterface* text = memoInterface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 10);
    EXPECT_EQ(text->text(0, 10).toStdString(), "Memo1\n1.41");
    EXPECT_EQ(text->text(6, 8).toStdString(), "1.");
    EXPECT_EQ(text->cursorPosition(), 10);  // after the added line
    memo->setCaret({0, 2});
    EXPECT_EQ(text->cursorPosition(), 2);
    text->setCursorPosition(7);
    EXPECT_EQ(memo->caret(), (MemoView::Position{1, 1}));
    text->setSelection(0, 3, 8);
    EXPECT_EQ(memo->selectedText(), "o1\n1.");
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(3, 8));
    EXPECT_EQ(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end).toStdString(), "1.41");
    EXPECT_EQ(text->textAtOffset(2, QAccessible::LineBoundary, &start, &end).toStdString(), "Memo1\n");
    EXPECT_EQ(text->textAtOffset(8, QAccessible::CharBoundary, &start, &end).toStdString(), "4");
    EXPECT_EQ(text->textAfterOffset(2, QAccessible::LineBoundary, &start, &end).toStdString(), "1.41");
    EXPECT_EQ(text->textBeforeOffset(7, QAccessible::LineBoundary, &start, &end).toStdString(), "Memo1\n");
    EXPECT_EQ(text->textBeforeOffset(2, QAccessible::LineBoundary, &start, &end).toStdString(), "");
    // A line of many rows is read a row at a time.
    const int columns = memo->columns();
    form->Memo1->Lines->Add(std::string(static_cast<std::size_t>(3 * columns + 5), '5'));
    const int secondRow = 11 + columns;  // after "Memo1\n1.41\n" and the first row
    EXPECT_EQ(text->textAtOffset(secondRow + 3, QAccessible::LineBoundary, &start, &end).size(), columns);
    EXPECT_EQ(start, secondRow);
    EXPECT_EQ(text->textAtOffset(text->characterCount(), QAccessible::LineBoundary, &start, &end).size(), 5);
    // A character's rectangle and the offset at a point agree.
    const QRect cell = text->characterRect(7);
    EXPECT_EQ(text->offsetAtPoint(cell.center() - QPoint(cell.width() / 4, 0)), 7);

    auto inTree = [memoInterface](QWidget* widget) {
        for (int i = 0; i < memoInterface->childCount(); ++i)
            if (memoInterface->child(i)->object() == widget) return true;
        return false;
    };
    EXPECT_TRUE(inTree(memo->findBar()));
    EXPECT_TRUE(inTree(memo->goToBox()));
    memo->openFind();
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(memo->findBar())->state().invisible);

    for (QWidget* part : form->ProgressPanel1->Widget()->findChildren<QWidget*>()) {
        SCOPED_TRACE(part->metaObject()->className());
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(part)->state().invisible);
    }
}

// Esc closes the find bar from the memo too, as its close button does; the bar lies along
// the top, so a match in the rows it would cover is shown below it.
TEST_F(Form1Test, TheFindBarClosesFromTheMemoAndHidesNoMatch) {
    form->Memo1->Lines->Clear();
    for (int i = 0; i < 60; ++i) form->Memo1->Lines->Add(i == 0 ? "x" + std::to_string(i) : std::to_string(i));
    MemoView* memo = form->Memo1->View();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    MemoPrompt* bar = memo->findBar();
    ASSERT_TRUE(bar->isVisible());
    QTest::keyClicks(bar->field(), "x0");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(memo->anchor(), (MemoView::Position{0, 0}));
    EXPECT_TRUE(memo->isVisible(memo->anchor()));
    const QRect match = memo->cellRect(memo->anchor()).toRect().translated(memo->viewport()->pos());
    EXPECT_GE(match.top(), bar->geometry().bottom()) << match.top();

    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_TRUE(memo->isVisible(memo->anchor()));

    memo->openGoTo();
    ASSERT_TRUE(memo->goToBox()->isVisible());
    auto* close = memo->goToBox()->findChild<QToolButton*>();
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(memo->goToBox()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

// The window's icon holds every size a desktop asks for.
TEST_F(Form1Test, TheWindowIconHasEverySize) {
    QList<int> sizes;
    for (const QSize& size : form->Widget()->windowIcon().availableSizes()) sizes.append(size.width());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));
}

// The boxes keep a number and its unit on one row: "39.6 GB" never breaks before "GB".
TEST(Dialogs, KeepQuantitiesWhole) {
    const std::string nbsp = "\u00A0";
    for (const auto& [text, shown] : std::vector<std::pair<std::string, std::string>>{
             {"need about 39.6 GB of memory; this machine has 24.6 GB free.",
              "need about 39.6" + nbsp + "GB of memory; this machine has 24.6" + nbsp + "GB free."},
             {"10,000,000,001 digits long, about 12 s or 3 min, 128 KiB",
              "10,000,000,001" + nbsp + "digits long, about 12" + nbsp + "s or 3" + nbsp + "min, 128" + nbsp +
                  "KiB"},
             {"2 sqrt, 5 MBs, 7 seconds, GB 5", "2 sqrt, 5 MBs, 7 seconds, GB 5"},
         })
        EXPECT_EQ(KeepingQuantitiesWhole(text), shown);
}
