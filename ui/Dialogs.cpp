// Modal message and question boxes, or standard error before the window system is up.
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <utility>

// Shows messages and yes-or-no questions through two replaceable function objects, each held in a
// function-local static. ShowMessage and ShowErrorMessage go through Present, which moves a call
// from another thread to the application's thread before it reaches the current presenter.
// AskYesNo calls its presenter directly. Both default presenters pass their text through this
// function before opening a box.
std::string KeepingQuantitiesWhole(const std::string& text) {
    // The lookahead leaves the unit in place, so only the digit and the space are replaced: in
    // "39.6 GB" that is the "6 ". The closing \b leaves "12 steps" unchanged.
    static const QRegularExpression quantity(QStringLiteral("(\\d) (?=(?:[KMGT]i?B|bytes|digits|s|min)\\b)"));
    return QString::fromStdString(text).replace(quantity, QStringLiteral("\\1\u00A0")).toStdString();
}

namespace {

void DefaultPresenter(TMessageKind kind, const std::string& text) {
    // The cast also fails for a plain QCoreApplication, which cannot show widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "longint: %s\n", text.c_str());
        return;
    }
    const QString title = QApplication::applicationDisplayName();
    const QString message = QString::fromStdString(KeepingQuantitiesWhole(text));
    if (kind == TMessageKind::Error)
        QMessageBox::critical(QApplication::activeWindow(), title, message);
    else
        QMessageBox::information(QApplication::activeWindow(), title, message);
}

TMessagePresenter& Presenter() {
    static TMessagePresenter presenter = DefaultPresenter;
    return presenter;
}

}  // namespace

TMessagePresenter SetMessagePresenter(TMessagePresenter presenter) {
    // An empty function brings the default back, so the stored presenter can always be called.
    return std::exchange(Presenter(), presenter ? std::move(presenter) : DefaultPresenter);
}

namespace {

// Boxes belong to the GUI thread: a call from another thread waits there for the user.
void Present(TMessageKind kind, const std::string& text) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to its own thread would deadlock, so that thread calls directly.
    // Capturing text by reference works because the caller waits for the lambda to return.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(
            app, [kind, &text] { Presenter()(kind, text); }, Qt::BlockingQueuedConnection);
    else
        Presenter()(kind, text);
}

}  // namespace

void ShowMessage(const std::string& text) { Present(TMessageKind::Information, text); }

void ShowErrorMessage(const std::string& text) { Present(TMessageKind::Error, text); }

namespace {

bool DefaultQuestion(const std::string& text) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    // Any result but Yes counts as No, closing the box included.
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                                 QString::fromStdString(KeepingQuantitiesWhole(text)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

TQuestionPresenter& Questioner() {
    static TQuestionPresenter presenter = DefaultQuestion;
    return presenter;
}

}  // namespace

TQuestionPresenter SetQuestionPresenter(TQuestionPresenter presenter) {
    return std::exchange(Questioner(), presenter ? std::move(presenter) : DefaultQuestion);
}

bool AskYesNo(const std::string& text) { return Questioner()(text); }
