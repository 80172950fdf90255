// The window during a long square root: repaint time on resize, progress, cancel latency at many points, memory after.
//
// A scripted check on the offscreen platform, not a timed test: it prints its
// figures and the targets beside them (repaint within 50 ms, progress moving
// every second, cancel within 0.1 s, memory back within 10%, closing within a second).
//
//   responsiveness_bench [PLACES [POINTS]]   # √2 to 100,000,000 places, cancelled at 20 points, by default
//
// A cancel is timed as a person makes it: from the Esc key or the click on
// Cancel, through the worker's stop, to the window idle again after the
// command's cancelled callback.
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Form1.h"

namespace {

std::string places = "100000000";

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Start(TForm1* form) {
    form->Edit1->SetText(places);
    static_cast<QPushButton*>(form->Button1->Widget())->click();
}

// Keeps the event loop turning for `ms`, resizing and repainting the window every 100 ms;
// returns the longest repaint and records the progress once a second.
double Exercise(TForm1* form, int ms, std::vector<double>* progress) {
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    int width = 688, nextSecond = 1000;
    while (clock.elapsed() < ms && form->Task.Busy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QElapsedTimer paint;
        paint.start();
        width = width == 688 ? 760 : 688;
        form->Widget()->resize(width, 453);
        form->Widget()->repaint();
        longest = std::max(longest, paint.nsecsElapsed() / 1e6);
        if (progress && clock.elapsed() >= nextSecond) {
            progress->push_back(form->ProgressPanel1->Position());
            nextSecond += 1000;
        }
        while (paint.elapsed() < 100 && form->Task.Busy())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return longest;
}

// Milliseconds from the key or the click to the command's end (the window
// idle again), and to the cancelled worker's end.
struct Delays {
    double command, worker;
};
Delays CancelDelay(TForm1* form, bool byKey) {
    QElapsedTimer clock;
    clock.start();
    if (byKey)
        QTest::keyClick(form->Widget(), Qt::Key_Escape);
    else
        QTest::mouseClick(form->ProgressPanel1->Widget()->findChild<QPushButton*>(), Qt::LeftButton);
    // The worker's end arrives as an event: wait for events, not in a busy loop.
    while (form->Task.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double command = clock.nsecsElapsed() / 1e6;
    while (form->Task.WorkerRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {command, clock.nsecsElapsed() / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) places = argv[1];
    const int points = argc > 2 ? std::atoi(argv[2]) : 20;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    Application->Initialize();
    SetMessagePresenter(
        [](TMessageKind, const std::string& text) { std::printf("message: %s\n", text.c_str()); });
    auto* form = new TForm1(Application);
    form->Show();
    QApplication::processEvents();
    const double before = ResidentMiB();

    // The whole job, watched.
    std::printf("sqrt(2) to %s places, window at work:\n", places.c_str());
    std::vector<double> progress;
    QElapsedTimer clock;
    clock.start();
    Start(form);
    const double repaint = Exercise(form, 600'000, &progress);
    std::printf("  finished in %.1f s; memo line of %d characters\n", clock.elapsed() / 1000.0,
                form->Memo1->Lines->Count() ? static_cast<int>((*form->Memo1->Lines)[0].size()) : 0);
    std::printf("  longest repaint on resize: %.1f ms (target 50 ms)\n", repaint);
    std::printf("  progress once a second:");
    for (const double p : progress) std::printf(" %.0f%%", p * 100);
    const bool moving =
        std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<>()) == progress.end();
    std::printf(" (%s)\n", moving ? "moves every second" : "STALLED");
    form->Memo1->Lines->Clear();

    // Cancels at points spread over the job, by Esc and by the button in turn.
    const int total = static_cast<int>(clock.elapsed());
    std::vector<double> delays, workerDelays;
    double worstMemory = 0;
    for (int i = 1; i <= points; ++i) {
        const int at = static_cast<int>(static_cast<long long>(total) * i / (points + 1));
        const bool byKey = i % 2 == 1;
        Start(form);
        Exercise(form, at, nullptr);
        if (!form->Task.Busy()) {  // this run was quicker than the first
            std::printf("  cancel at %.1f s: the job had finished\n", at / 1000.0);
            form->Memo1->Lines->Clear();
            continue;
        }
        const double fraction = form->ProgressPanel1->Position();
        const Delays delay = CancelDelay(form, byKey);
        const double after = ResidentMiB();
        delays.push_back(delay.command);
        workerDelays.push_back(delay.worker);
        worstMemory = std::max(worstMemory, after / before);
        std::printf("  cancel at %5.2f s (%3.0f%%) by %-6s: command ended after %5.1f ms, worker after %6.1f ms, "
                    "memory %.1f MiB (before %.1f MiB)\n",
                    at / 1000.0, fraction * 100, byKey ? "Esc" : "button", delay.command, delay.worker, after,
                    before);
    }
    std::sort(delays.begin(), delays.end());
    std::sort(workerDelays.begin(), workerDelays.end());
    if (!delays.empty())
        std::printf("  %zu cancels: command ended after median %.1f ms, worst %.1f ms (target 100 ms); worker "
                    "gone after median %.1f ms, worst %.1f ms; worst memory %.2f of before (target 1.10)\n",
                    delays.size(), delays[delays.size() / 2], delays.back(), workerDelays[delays.size() / 2],
                    workerDelays.back(), worstMemory);
    // Closing the window mid-job: the form goes, its computation with it.
    Start(form);
    Exercise(form, total / 2, nullptr);
    QElapsedTimer closing;
    closing.start();
    form->Close();
    delete form;
    std::printf("  window closed mid-job: form gone after %.1f ms (target 1 s)\n",
                closing.nsecsElapsed() / 1e6);
    Application->Finalize();
    return 0;
}
