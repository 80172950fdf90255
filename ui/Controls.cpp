// Controls: each a thin owner of one Qt widget with the properties the form sets and reads.
#include "Controls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <limits>

#include "Forms.h"
#include "MemoView.h"

namespace {

// The std::string is read as UTF-8, so captions, hints and names must be held in that encoding.
QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// A group box as the layout was drawn: the frame's top line runs through the
// middle of the caption, which is drawn on it, so the box's controls keep
// their design places inside the frame.
class CaptionOnFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // Replaces the group box's own painting entirely. The order matters: the frame comes first,
    // then a patch of window colour wipes out the part of its top line behind the caption, then
    // the caption goes on the patch.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // An etched line; the style's own group box frame would start below the caption.
        qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
        // Without a title there is nothing to make room for, and the frame's top line stays
        // unbroken.
        if (title().isEmpty()) return;
        // A title 40 pixels wide gives a patch 44 wide, from x = 6 up to 50, with the text centred
        // in it.
        const QRect caption(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPad, metrics.height());
        painter.fillRect(caption, palette().window());
        style()->drawItemText(&painter, caption, Qt::AlignCenter, palette(), isEnabled(), title(),
                              QPalette::WindowText);
    }

private:
    static constexpr int kCaptionLeft = 6;  // pixels from the box's left edge
    static constexpr int kCaptionPad = 2;   // pixels of frame left out on each side of the caption
};

}  // namespace

// The owner keeps a plain pointer to the new component and later deletes it, so an owned component
// has to be created with new. With a null owner, whoever created it must delete it.
TComponent::TComponent(TComponent* owner, std::string name) : owner_(owner), name_(std::move(name)) {
    if (owner_) owner_->components_.push_back(this);
}

// Owned components go before this one's name and list do. The destructors of derived classes have
// already run by now, so components that still need members of a derived owner must be destroyed
// earlier.
TComponent::~TComponent() {
    DestroyComponents();
    // One destroyed on its own (or whose constructor threw) leaves its owner's list.
    if (owner_) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() {
    // Each leaves this owner before it goes.
    while (!components_.empty()) {
        // Taken from the back, so the component created last goes first and may still use those
        // created before it. The list is read afresh each round because a destructor may change
        // it.
        TComponent* component = components_.back();
        components_.pop_back();
        // With no owner set, the component's destructor does not search this list for itself
        // again.
        component->owner_ = nullptr;
        delete component;
    }
}

// Looks only at components owned directly, not at what those own in turn. Of two with the same
// name the one created first is found; null means none.
TComponent* TComponent::FindComponent(const std::string& name) const {
    const auto it = std::find_if(components_.begin(), components_.end(),
                                 [&name](const TComponent* c) { return c->Name() == name; });
    return it == components_.end() ? nullptr : *it;
}

TControl::TControl(TComponent* owner, std::string name, QWidget* widget)
    : TComponent(owner, std::move(name)), widget_(widget) {
    // Name() is read here because the parameter has already been moved into the base and may be
    // empty.
    widget_->setObjectName(ToQt(Name()));
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }
void TControl::SetBounds(int left, int top, int width, int height) {
    widget_->setGeometry(left, top, width, height);
}
void TControl::SetWidth(int width) { widget_->resize(width, widget_->height()); }
bool TControl::Enabled() const { return widget_->isEnabled(); }
void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
// Qt counts a widget as visible only when its ancestors are shown too, so after SetVisible(true)
// this is still false while the window is hidden.
bool TControl::Visible() const { return widget_->isVisible(); }
void TControl::SetVisible(bool visible) { widget_->setVisible(visible); }
void TControl::SetHint(const std::string& hint) { widget_->setToolTip(ToQt(hint)); }
std::string TControl::Hint() const { return widget_->toolTip().toStdString(); }
// Given this reason, a line edit keeps its selection; reaching it by Tab would select its whole
// text.
void TControl::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }
bool TControl::Focused() const { return widget_->hasFocus(); }

TGroupBox::TGroupBox(TComponent* owner, std::string name, QWidget* parent)
    : TControl(owner, std::move(name), new CaptionOnFrame(parent)) {}

void TGroupBox::SetCaption(const std::string& caption) {
    static_cast<QGroupBox*>(Widget())->setTitle(ToQt(caption));
}

TLabel::TLabel(TComponent* owner, std::string name, QWidget* parent)
    : TControl(owner, std::move(name), new QLabel(parent)) {}

void TLabel::SetCaption(const std::string& caption) {
    static_cast<QLabel*>(Widget())->setText(ToQt(caption));
}

// The & mnemonic in the label's caption then moves the focus to this control.
void TLabel::SetFocusControl(TControl* control) { static_cast<QLabel*>(Widget())->setBuddy(control->Widget()); }

TEdit::TEdit(TComponent* owner, std::string name, QWidget* parent)
    : TControl(owner, std::move(name), new QLineEdit(parent)), edit_(static_cast<QLineEdit*>(Widget())) {
    // An edit box takes text of any length: a pasted number of a million digits stays whole.
    edit_->setMaxLength(std::numeric_limits<int>::max());
}

std::string TEdit::Text() const { return edit_->text().toStdString(); }
void TEdit::SetText(const std::string& text) { edit_->setText(ToQt(text)); }

TButton::TButton(TComponent* owner, std::string name, QWidget* parent)
    : TControl(owner, std::move(name), new QPushButton(parent)) {
    // Enter presses a focused button, as Space does (Qt does so by itself only in dialogs).
    static_cast<QPushButton*>(Widget())->setAutoDefault(true);
    // OnClick is looked up at each click, so it can be set or replaced after construction; while
    // it is empty a click does nothing.
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, [this] {
        if (OnClick) Application->Dispatch(OnClick, this);
    });
}

void TButton::SetCaption(const std::string& caption) {
    static_cast<QPushButton*>(Widget())->setText(ToQt(caption));
}

// The lines live in the view, and these methods only pass calls on to it.
void TStrings::Add(std::string line) { view_->addLine(std::move(line)); }
void TStrings::Clear() { view_->clear(); }
int TStrings::Count() const { return view_->lineCount(); }
const std::string& TStrings::operator[](int index) const { return view_->line(index); }

// Each initializer uses the one before it, and members are initialized in the order of their
// declaration, so the class must declare view_, lines_ and Lines in that order.
TMemo::TMemo(TComponent* owner, std::string name, QWidget* parent)
    : TControl(owner, std::move(name), new MemoView(parent)),
      view_(static_cast<MemoView*>(Widget())),
      lines_(std::make_unique<TStrings>(view_)),
      Lines(lines_.get()) {
    // Called directly, not through Application->Dispatch as the click, save and cancel handlers
    // are.
    view_->onCaretMoved = [this] {
        if (OnCaretMoved) OnCaretMoved(this);
    };
    view_->onSave = [this](TSaveJob job) {
        // The inner function holds the job by reference, so Dispatch has to run it before
        // returning. Without an OnSave handler the job is written right here with a default
        // argument.
        Application->Dispatch(
            [this, &job](TObject*) {
                if (OnSave)
                    OnSave(std::move(job));
                else
                    job.write({});
            },
            this);
    };
}

TextPlace TMemo::ViewBegin() const { return view_->viewBegin(); }
TextPlace TMemo::ViewEnd() const { return view_->viewEnd(); }
MemoContents TMemo::TakeContents() { return view_->takeContents(); }
void TMemo::Restore(MemoContents contents) { view_->restoreContents(std::move(contents)); }
void TMemo::SetUndo(MemoContents contents) { view_->setUndo(std::move(contents)); }
void TMemo::SetBusy(bool busy) { view_->setBusy(busy); }

int TMemo::CaretLine() const { return static_cast<int>(view_->caret().line); }
std::size_t TMemo::CaretColumn() const { return view_->caret().column; }

namespace {

// The bar counts in whole numbers, so a fraction is kept to a thousandth.
constexpr int kProgressSteps = 1000;

}  // namespace

// The parent must not be null: its window takes the Esc shortcut.
TProgressPanel::TProgressPanel(TComponent* owner, std::string name, QWidget* parent)
    : TControl(owner, std::move(name), new QWidget(parent)) {
    auto* layout = new QHBoxLayout(Widget());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar;
    bar->setRange(0, kProgressSteps);
    bar->setTextVisible(true);
    auto* cancel = new QPushButton(QObject::tr("Cancel"));
    // A click on Cancel leaves the focus where it was, and Tab passes the button by.
    cancel->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(bar, 1);
    layout->addWidget(cancel);
    auto fire = [this] {
        if (OnCancel) Application->Dispatch(OnCancel, this);
    };
    QObject::connect(cancel, &QPushButton::clicked, fire);
    // The shortcut belongs to the window, not to the panel, and hiding the panel does not switch
    // it off. OnCancel must therefore cope with a call when nothing is running.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), parent->window());
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, fire);
    // Comes last, since it hides the bar and the button, which must already be in the panel.
    SetVisible(false);
}

// The children are hidden explicitly, so showing the panel's widget alone would leave them hidden;
// each change has to go through here.
void TProgressPanel::SetVisible(bool visible) {
    for (QWidget* child : Widget()->findChildren<QWidget*>()) child->setVisible(visible);
    TControl::SetVisible(visible);
}

void TProgressPanel::SetHints(const std::string& bar, const std::string& cancel) {
    // Found by type, which works as long as the panel holds one progress bar and one push button.
    Widget()->findChild<QProgressBar*>()->setToolTip(ToQt(bar));
    Widget()->findChild<QPushButton*>()->setToolTip(ToQt(cancel));
}

void TProgressPanel::SetPosition(double fraction) {
    // The product is cut, not rounded: 0.4567 gives 456, which Position returns as 0.456. Qt
    // ignores a value outside the range, so a fraction of 1.2 leaves the bar as it was.
    Widget()->findChild<QProgressBar*>()->setValue(static_cast<int>(fraction * kProgressSteps));
}

double TProgressPanel::Position() const {
    return static_cast<double>(Widget()->findChild<QProgressBar*>()->value()) / kProgressSteps;
}
