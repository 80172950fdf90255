// TStatusPanel: four labels at fixed rows of one widget.
#include "StatusPanel.h"

#include <QLabel>
#include <QResizeEvent>
#include <QWidget>

namespace {

// Shows status text in five labels stacked on one panel widget, each placed by a fixed top and
// height. The setters write straight to the labels and the getters read back from them, so no
// second copy of the text is kept. The running label alone is also hidden and shown with its text.
constexpr int kRowHeight = 18;
// The running time sits level with the progress bar, 100 pixels below the panel's top.
constexpr int kRunningTop = 100;
constexpr int kRunningHeight = 24;

// Rows as wide as the panel, whatever its width.
class PanelWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Only the width follows the panel; tops and heights stay as Row set them.
        for (QLabel* row : findChildren<QLabel*>()) row->resize(width(), row->height());
    }
};

// Plain text format keeps a '<' in the text from being taken for markup.
QLabel* Row(QWidget* parent, int top, int height, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setGeometry(0, top, parent->width(), height);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The four upper rows start at 4, 22, 40 and 58 and end at 76, clear of the running row at 100.
TStatusPanel::TStatusPanel(TComponent* owner, std::string name, QWidget* parent)
    : TControl(owner, std::move(name), new PanelWidget(parent)),
      line_(Row(Widget(), 4, kRowHeight, Qt::AlignLeft)),
      place_(Row(Widget(), 4 + kRowHeight, kRowHeight, Qt::AlignLeft)),
      last_(Row(Widget(), 4 + 2 * kRowHeight, kRowHeight, Qt::AlignLeft)),
      view_(Row(Widget(), 4 + 3 * kRowHeight, kRowHeight, Qt::AlignLeft)),
      running_(Row(Widget(), kRunningTop, kRunningHeight, Qt::AlignRight)) {
    // A child label not hidden explicitly would appear along with its panel.
    running_->hide();
}

void TStatusPanel::SetLineText(const std::string& text) { line_->setText(QString::fromStdString(text)); }
void TStatusPanel::SetPlaceText(const std::string& text) { place_->setText(QString::fromStdString(text)); }
void TStatusPanel::SetLastCommandText(const std::string& text) { last_->setText(QString::fromStdString(text)); }
void TStatusPanel::SetViewText(const std::string& text) { view_->setText(QString::fromStdString(text)); }
void TStatusPanel::SetRunningText(const std::string& text) {
    running_->setText(QString::fromStdString(text));
    running_->setVisible(!text.empty());
}

std::string TStatusPanel::LineText() const { return line_->text().toStdString(); }
std::string TStatusPanel::PlaceText() const { return place_->text().toStdString(); }
std::string TStatusPanel::LastCommandText() const { return last_->text().toStdString(); }
std::string TStatusPanel::ViewText() const { return view_->text().toStdString(); }
std::string TStatusPanel::RunningText() const {
    // isVisibleTo asks whether the label would show if the panel did, so the text is returned even
    // before the window is on screen.
    return running_->isVisibleTo(Widget()) ? running_->text().toStdString() : "";
}
