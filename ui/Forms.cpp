// Forms from their description, the application object with its loop and exception box, the cursor.
#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <utility>

#include "Dialogs.h"
#include "MemoView.h"

namespace {

// A form's description gives the whole window, frame included, while Qt sizes
// the client area. The frame of the desktop the layout was drawn for: a 4-pixel
// border on every side and a 19-pixel caption, so a 696 × 480 window has a
// 688 × 453 client area.
constexpr int kFrameWidth = 4 + 4;
constexpr int kFrameHeight = 4 + 19 + 4;

// Properties that Qt's defaults already give (window colour, text colour, a
// regular face, the metrics of a 96 dpi screen).
const std::set<std::string> kDefaultedProperties = {
    "Color", "Font.Charset", "Font.Color", "Font.Style", "OldCreateOrder", "PixelsPerInch", "TextHeight"};

// The top-level widget of a form: reports resizes to the form.
class FormWidget : public QWidget {
public:
    // Empty until the form sets it, so resizeEvent tests it before calling.
    std::function<void()> resized;

protected:
    // The base class handles the event first, so the callback already sees the new size. Qt holds
    // back the resize event of a hidden widget until it is shown, so sizing a form while it is
    // being built does not call the form's handler at once.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (resized) resized();
    }
};

// The program's icon at every size it carries (the program's resources; MAINICON
// alone where it carries no others), so the desktop picks the one it needs.
QIcon ProgramIcon() {
    // Sizes without a file are skipped, so the icon offers only pictures that exist.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/longint-%1.png").arg(size);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    if (icon.isNull()) icon.addFile(":/MAINICON");
    return icon;
}

// std::stoi stops at the first character that is no digit, so the count of characters used is
// compared with the length: "12" gives 12, while "12px" uses 2 of 4 characters and is refused.
// Text that is no number or does not fit an int makes stoi throw; that exception is swallowed
// here, so every failure ends in the one logic_error that names the property.
int ToInt(const std::string& name, const std::string& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    throw std::logic_error("property " + name + " needs an integer, not '" + text + "'");
}

// Class names are matched exactly. The form's own class is not among them, because
// CreateFromDescription treats the first object as the form and does not call this for it.
TControl* MakeControl(const TObjectDescription& object, TComponent* owner, QWidget* parent) {
    const std::string& kind = object.className;
    if (kind == "TGroupBox") return new TGroupBox(owner, object.name, parent);
    if (kind == "TLabel") return new TLabel(owner, object.name, parent);
    if (kind == "TEdit") return new TEdit(owner, object.name, parent);
    if (kind == "TButton") return new TButton(owner, object.name, parent);
    if (kind == "TMemo") return new TMemo(owner, object.name, parent);
    throw std::logic_error("unknown control class " + kind + " of " + object.name);
}

// A name missing from the table fails while the form is being built, not later when the event
// fires. The handler is returned by value, so the event does not refer into the table.
TNotifyEvent FindHandler(const THandlerTable& handlers, const std::string& name) {
    const auto it = handlers.find(name);
    if (it == handlers.end()) throw std::logic_error("the form has no handler " + name);
    return it->second;
}

// Applies one property. The control's real class, found by dynamic_cast, decides whether it has
// that property. A name or class that does not fit throws, so a mistake in a description stops the
// form from being built.
void SetProperty(TControl* control, const std::string& name, const std::string& value,
                 const THandlerTable& handlers) {
    // Captures by reference and builds the exception only where it is thrown.
    auto unknown = [&] { return std::logic_error(control->Name() + " has no property " + name); };
    if (name == "TabOrder") {
        control->SetTabOrder(ToInt(name, value));
    } else if (name == "Caption") {
        if (auto* box = dynamic_cast<TGroupBox*>(control))
            box->SetCaption(value);
        else if (auto* label = dynamic_cast<TLabel*>(control))
            label->SetCaption(value);
        else if (auto* button = dynamic_cast<TButton*>(control))
            button->SetCaption(value);
        else if (auto* form = dynamic_cast<TForm*>(control))
            form->Widget()->setWindowTitle(QString::fromStdString(value));
        else
            throw unknown();
    } else if (name == "Text") {
        auto* edit = dynamic_cast<TEdit*>(control);
        if (!edit) throw unknown();
        edit->SetText(value);
    } else if (name == "Lines") {
        auto* memo = dynamic_cast<TMemo*>(control);
        if (!memo) throw unknown();
        // Whatever the memo held is dropped first, so the lines end up exactly as the value gives
        // them.
        memo->Lines->Clear();
        for (std::size_t begin = 0;;) {
            const std::size_t end = value.find('\n', begin);
            // For "ab\ncd" the first pass finds the break at 2 and adds "ab", and the second
            // starts at 3, finds none and adds "cd"; substr cuts the oversized count at the end of
            // the text. An empty value still adds one empty line, and a break at the end adds an
            // empty last line.
            memo->Lines->Add(value.substr(begin, end - begin));
            if (end == std::string::npos) break;
            begin = end + 1;
        }
    } else if (name == "ScrollBars") {
        auto* memo = dynamic_cast<TMemo*>(control);
        // Only these two values are accepted; any other is reported like an unknown property.
        if (!memo || (value != "ssVertical" && value != "ssNone")) throw unknown();
        memo->View()->setVerticalScrollBarPolicy(value == "ssVertical" ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAlwaysOff);
    } else if (name == "Font.Name" || name == "Font.Height") {
        // Starts from the font the control has now, so Font.Name and Font.Height can come in
        // either order and neither undoes the other.
        QFont font = control->Widget()->font();
        if (name == "Font.Name") {
            font.setFamilies({QString::fromStdString(value)});
            font.setStyleHint(QFont::TypeWriter);  // a fixed-pitch face where that one is missing
        } else {
            // A negative height is the character height in pixels.
            font.setPixelSize(std::abs(ToInt(name, value)));
        }
        control->Widget()->setFont(font);
    } else if (name == "OnClick") {
        auto* button = dynamic_cast<TButton*>(control);
        if (!button) throw unknown();
        button->OnClick = FindHandler(handlers, value);
    } else if (name == "OnResize") {
        auto* form = dynamic_cast<TForm*>(control);
        if (!form) throw unknown();
        form->OnResize = FindHandler(handlers, value);
    } else if (!kDefaultedProperties.count(name)) {
        // The names in kDefaultedProperties are passed over without effect; any other name that
        // matched no branch above is an error.
        throw unknown();
    }
}

// Chains keyboard focus through the controls in the order of their TabOrder, parent by parent.
void ChainTabOrder(TComponent* form, const TFormDescription& description, QWidget*& previous,
                   const std::string& parent) {
    // The cast relies on CreateFromDescription having made a control for every object below the
    // form before this runs.
    std::vector<TControl*> children;
    for (const TObjectDescription& object : description)
        if (object.parent == parent)
            children.push_back(static_cast<TControl*>(form->FindComponent(object.name)));
    // Controls with equal TabOrder keep the order of the description, because the sort is stable.
    std::stable_sort(children.begin(), children.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl* child : children) {
        QWidget* widget = child->Widget();
        // A control that takes no focus is left out of the chain, but its children are still
        // visited below. That is how the controls inside a box get their place.
        if (widget->focusPolicy() != Qt::NoFocus) {
            // previous is shared by reference through the whole recursion, so the last control of
            // one parent is linked to the first one after it. With a box of order 0 holding A and
            // B, and a button C of order 1 beside it, the chain is A, B, C.
            if (previous) QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
        ChainTabOrder(form, description, previous, child->Name());
    }
}

}  // namespace

// The cast holds because the widget was created as a FormWidget in the initializer. OnResize is
// looked up at each resize, so it can be set after construction. It runs through Dispatch so that
// an exception in the handler is shown and does not travel through Qt's event code.
TForm::TForm(TComponent* owner) : TControl(owner, {}, new FormWidget) {
    static_cast<FormWidget*>(Widget())->resized = [this] {
        if (OnResize) Application->Dispatch(OnResize, this);
    };
    Widget()->setWindowIcon(ProgramIcon());
}

// The widget was made without a Qt parent, so nothing in Qt would delete it. Deleting it takes its
// child widgets with it.
TForm::~TForm() { delete Widget(); }

// Qt's width and height of a window leave out the frame, so they are the client area that the
// controls are laid out in.
int TForm::ClientWidth() const { return Widget()->width(); }
int TForm::ClientHeight() const { return Widget()->height(); }
void TForm::Show() {
    // Done before showing, so the window appears at its final place and size.
    FitOnScreen();
    Widget()->show();
}

// Moves the window, and shrinks it where it must, so that the whole of it with its frame lies in
// the part of the screen free of panels.
void TForm::FitOnScreen() {
    QWidget* window = Widget();
    // The window's position may lie on no screen at all, as with a layout drawn for a larger
    // desktop; the primary screen then stands in.
    const QScreen* screen = QGuiApplication::screenAt(window->pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The real frame is known only once the window is visible; before that the frame the layout
    // was drawn for is the estimate.
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->size()
                                            : QSize(kFrameWidth, kFrameHeight);
    QRect outer(window->pos(), window->size() + frame);
    if (area.contains(outer)) return;
    // Too large at this scale: as large as the screen allows; then wholly on it.
    const QSize client = window->size().boundedTo(area.size() - frame);
    // On an area of 640 × 400 with an estimated frame of 8 × 27, a client area of 688 × 453
    // becomes 632 × 373.
    if (client != window->size()) window->resize(client);
    outer.setSize(client + frame);
    // QRect::right() is the last column inside, hence the + 1: on an area 1920 wide starting at 0,
    // a window 696 wide may start at 1224 at most. std::clamp needs its low bound not above its
    // high one, which holds because the size was cut to the area first.
    outer.moveLeft(std::clamp(outer.left(), area.left(), area.right() + 1 - outer.width()));
    outer.moveTop(std::clamp(outer.top(), area.top(), area.bottom() + 1 - outer.height()));
    window->move(outer.topLeft());
}
// Closing hides the widget without deleting it, so the form object stays usable until it is
// destroyed. By default Qt ends its loop when the last visible window closes.
void TForm::Close() { Widget()->close(); }

TControl* TForm::ActiveControl() const {
    const QWidget* focus = Widget()->focusWidget();
    // Focus may sit on a widget inside a control, so the search climbs from it towards the form. A
    // matching object name is not enough: the control found must also own exactly that widget.
    // Without any focus, or when the climb reaches the form, the answer is nullptr.
    for (const QWidget* widget = focus; widget && widget != Widget(); widget = widget->parentWidget())
        if (auto* control = dynamic_cast<TControl*>(FindComponent(widget->objectName().toStdString())))
            if (control->Widget() == widget) return control;
    return nullptr;
}

void TForm::CreateFromDescription(const TFormDescription& description, const THandlerTable& handlers) {
    if (description.empty()) throw std::logic_error("a form description needs the form itself");
    // The form is told apart from its controls by the address of this element, not by its name.
    const TObjectDescription& self = description.front();
    Widget()->setObjectName(QString::fromStdString(self.name));
    Widget()->move(self.left, self.top);
    Widget()->resize(self.width - kFrameWidth, self.height - kFrameHeight);

    for (const TObjectDescription& object : description) {
        TControl* control = this;
        if (&object != &self) {
            auto* parent =
                object.parent == self.name ? this : dynamic_cast<TControl*>(FindComponent(object.parent));
            // Objects are made in the order they are listed, so a parent has to stand before its
            // children. The form is matched by name because it is not one of its own components.
            if (!parent)
                throw std::logic_error("the parent " + object.parent + " of " + object.name + " comes later");
            control = MakeControl(object, this, parent->Widget());
            control->SetBounds(object.left, object.top, object.width, object.height);
        }
        // Properties are applied as soon as their object exists; the form's own come first, before
        // it has any controls.
        for (const auto& [name, value] : object.properties) SetProperty(control, name, value, handlers);
    }

    // Waits until all controls exist, because the order depends on TabOrder and not on the place
    // in the description.
    QWidget* previous = nullptr;
    ChainTabOrder(this, description, previous, self.name);
}

namespace {

// Destroyed at exit, which calls Finalize even where Run was not reached.
TApplication theApplication;
TScreen theScreen;

// While the window system starts, Qt's warnings are held back: when it cannot
// start (no display it can open), the process ends with one line that says why.
bool starting = false;
// Filled in the order Qt reports; the first entry is taken as the cause if the start fails.
QStringList heldWarnings;

// A fatal message ends the process whether or not Qt is still starting. Debug messages are
// dropped; everything else is held during the start and written to standard error afterwards.
void ReportQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        const QString reason = heldWarnings.isEmpty() ? message : heldWarnings.first();
        std::fprintf(stderr, "longint: cannot open the window: %s\n", qPrintable(reason.section('\n', 0, 0)));
        // Leaves at once without running destructors, so a half-built QApplication is not torn
        // down, and Qt does not go on to abort the process.
        std::_Exit(1);
    }
    if (type == QtDebugMsg) return;
    if (starting)
        heldWarnings.append(message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

TApplication* const Application = &theApplication;
TScreen* const Screen = &theScreen;

TApplication::TApplication() = default;

TApplication::~TApplication() { Finalize(); }

void TApplication::Finalize() {
    // The forms' widgets go before the Qt application that holds them.
    DestroyComponents();
    // The main form was one of the destroyed components, so the pointer must not outlive it.
    mainForm_ = nullptr;
    qtApplication_.reset();
}

void TApplication::Initialize() {
    // A second call, or one made where a Qt application already exists, does nothing.
    if (QCoreApplication::instance()) return;
    // A platform named explicitly may need no display, such as Qt's offscreen one, so the display
    // check applies only when none is named.
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!platformChosen && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw std::runtime_error(
            "no display to open the window on (DISPLAY is not set); longint-cli runs the same "
            "commands on a terminal");
    qInstallMessageHandler(ReportQtMessages);
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals.
    static int argc = 1;
    static char name[] = "longint";
    static char* argv[] = {name, nullptr};
    starting = true;
    qtApplication_ = std::make_unique<QApplication>(argc, argv);
    starting = false;
    // The start succeeded, so the held warnings are written now; exchange empties the list in the
    // same step.
    for (const QString& warning : std::exchange(heldWarnings, {}))
        std::fprintf(stderr, "%s\n", qPrintable(warning));
    QApplication::setApplicationName("LongInt");
    // Comes after the construction because pictures need a running Qt application.
    QApplication::setWindowIcon(ProgramIcon());
}

// Without a main form this returns at once. After the loop the forms are destroyed, so pointers
// filled in by CreateForm are no longer valid once Run returns.
void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    QApplication::exec();
    Finalize();
}

void TApplication::ShowException(const std::exception& error) {
    // The text of a bad_alloc would tell the user nothing, so it gets its own message.
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        ShowErrorMessage("Out of memory: the result is too large for this machine.");
        return;
    }
    ShowErrorMessage(error.what());
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) {
    try {
        handler(sender);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        // Something thrown that is no std::exception carries no message to read, but it must be
        // stopped here too or it would leave through the event loop.
        ShowException(std::runtime_error(""));
    }
}

void TScreen::SetCursor(TCursor cursor) {
    // Recorded first, so Cursor() gives the value set even when there is no window system to show
    // it.
    cursor_ = cursor;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Qt keeps override cursors on a stack; all of them are taken off so that the normal cursor
    // really returns.
    if (cursor == crDefault) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    } else if (QApplication::overrideCursor()) {
        // Replaces the top of the stack without pushing another, so repeated calls do not pile up.
        // Any cursor other than crDefault is shown as the wait cursor.
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}
