// TForm1 driven by clicks and keys on the offscreen platform: layout, the commands, errors, copy.
#include "Form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Dialogs.h"
#include "MemoView.h"

namespace {

const std::string kSqrt2 =
    "1.4142135623730950488016887242096980785696718753769480731766797379907324784621070388503875343276415727";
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
    bool ButtonsEnabled() const {
        return form->Button1->Enabled() && form->Button2->Enabled() && form->Button3->Enabled();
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
                                           {"5", "16", &TForm1::Button1, "4"},
                                           {"20", "", &TForm1::Button3, "2432902008176640000"},
                                           {" 0 ", "", &TForm1::Button3, "1"}}) {
        Type(form->Edit1, c.edit1);
        Type(form->Edit2, c.edit2);
        Run(form->*c.button);
        EXPECT_EQ(Lines().back(), c.line) << c.edit1 << " / " << c.edit2;
    }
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
    Type(form->Edit2, "-4");
    Click(form->Button1);
    EXPECT_EQ(
        messages,
        (std::vector<std::pair<TMessageKind, std::string>>{
            {TMessageKind::Error, "Cannot take the square root of -4: the value must not be negative."}}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Memo1", k100Factorial}));
    EXPECT_EQ(Screen->Cursor(), crDefault);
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
        Type(form->Edit1, "60000000");
        Click(form->Button1);
        EXPECT_TRUE(Lines().empty());  // the square root clears first
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return form->ProgressPanel1->Visible() && form->ProgressPanel1->Position() > 0; },
            30'000));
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
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
    // A command after a cancelled one gives its line as ever.
    Type(form->Edit1, "100");
    Run(form->Button1);
    EXPECT_EQ(Lines(), std::vector<std::string>{kSqrt2});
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
    EXPECT_NE(messages[0].second.find("The result would be 2,147,483,649 digits long"), std::string::npos)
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
