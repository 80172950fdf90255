// The memo with a 10,000,000-character line: adding and showing it, scrolling, resizing, copying.
// Each step ends with the memo painted into a picture, as the screen would get it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QScrollBar>

#include <string>

#include "MemoView.h"

namespace {

constexpr std::size_t kLength = 10'000'000;

// A shown memo of the window's size holding one long line.
struct Memo {
    Memo() {
        QFont font("Courier New");
        font.setPixelSize(11);
        view.setFont(font);
        view.resize(688, 297);
        view.show();
        view.addLine(std::string(kLength, '7'));
        benchmark::DoNotOptimize(view.grab());
    }
    MemoView view;
};

void BM_AddAndShowLine(benchmark::State& state) {
    const std::string line(kLength, '7');
    for (auto _ : state) {
        MemoView view;
        view.resize(688, 297);
        view.show();
        view.addLine(line);  // the copy stands for the command handing its result over
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_AddAndShowLine)->Unit(benchmark::kMillisecond);

void BM_ScrollToEndAndRepaint(benchmark::State& state) {
    Memo memo;
    QScrollBar* bar = memo.view.verticalScrollBar();
    bool atEnd = false;
    for (auto _ : state) {
        bar->setValue(atEnd ? 0 : bar->maximum());
        benchmark::DoNotOptimize(memo.view.grab());
        atEnd = !atEnd;
    }
}
BENCHMARK(BM_ScrollToEndAndRepaint)->Unit(benchmark::kMillisecond);

void BM_ResizeAndRepaint(benchmark::State& state) {
    Memo memo;
    bool wide = false;
    for (auto _ : state) {
        memo.view.resize(wide ? 900 : 688, 297);
        benchmark::DoNotOptimize(memo.view.grab());
        wide = !wide;
    }
}
BENCHMARK(BM_ResizeAndRepaint)->Unit(benchmark::kMillisecond);

void BM_SelectAllAndCopy(benchmark::State& state) {
    Memo memo;
    for (auto _ : state) {
        memo.view.selectAll();
        memo.view.copy();
        benchmark::DoNotOptimize(memo.view.grab());
    }
}
BENCHMARK(BM_SelectAllAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
