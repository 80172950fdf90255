// The memo with a 1,000,000,000-character line: find, go to, save, and copy with the program's peak memory.
// Usage: window_bench [CHARACTERS] [FOLDER for the saved file]. Needs about 5 GB at the full size.
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMimeData>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "MemoView.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident and peak resident memory of this process, in MiB; ResetPeak starts a new peak.
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size()) / 1024;
    return 0;
}
double ResidentMiB() { return StatusMiB("VmRSS:"); }
double PeakMiB() { return StatusMiB("VmHWM:"); }
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// "1." and pseudo-random digits: a line like a square root's.
std::string DigitLine(std::size_t length) {
    std::string line(length, '0');
    line[0] = '1';
    line[1] = '.';
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t i = 2; i < length; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        line[i] = static_cast<char>('0' + state % 10);
    }
    return line;
}

template <class F>
double Time(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Seconds(start);
}

// Copies the selection, reads the clipboard's bytes back; reports time and added peak memory.
void MeasureCopy(MemoView& view, const char* what, std::size_t length) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    const double before = ResidentMiB();
    ResetPeak();
    const double copy = Time([&] { view.copy(); });
    const double afterCopy = PeakMiB() - before;
    std::size_t read = 0;
    const double readTime = Time([&] { read = static_cast<std::size_t>(clipboard->mimeData()->data("text/plain").size()); });
    const double afterRead = PeakMiB() - before;
    const double mib = static_cast<double>(length) / (1 << 20);
    std::printf("copy %s: %.3f s, peak +%.0f MiB (%.2f x its size); reading the bytes back %.3f s, %zu bytes, "
                "peak +%.0f MiB (%.2f x)\n",
                what, copy, afterCopy, afterCopy / mib, readTime, read, afterRead, afterRead / mib);
    clipboard->clear();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    const std::size_t length = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000;
    const std::string folder = argc > 2 ? argv[2] : ".";

    MemoView view;
    QFont font("Courier New");
    font.setPixelSize(11);
    view.setFont(font);
    view.resize(688, 297);
    view.show();
    auto start = std::chrono::steady_clock::now();
    view.addLine(DigitLine(length));
    std::printf("memo of %zu characters made in %.1f s, %d columns, %lld rows; resident %.0f MiB\n", length,
                Seconds(start), view.columns(), static_cast<long long>(view.rowCount()), ResidentMiB());

    // Find: a text that is not there (the whole memo read), and one near the end from the start.
    const std::string& line = view.line(0);
    const std::string nearEnd = line.substr(length - 1000, 15);
    view.setCaret({0, 0});
    bool found = true;
    std::printf("find, not there, forward: %.3f s\n", Time([&] { found = view.find("0123456789012345", false); }));
    std::printf("find, not there, backward: %.3f s\n", Time([&] { found = found || view.find("0123456789012345", true); }));
    if (found) std::printf("  (the text was there after all)\n");
    view.setCaret({0, 0});
    const double nearEndTime = Time([&] { view.find(nearEnd, false); });
    std::printf("find, 15 digits at place %zu: %.3f s, found at place %zu\n", length - 1001, nearEndTime,
                view.anchor().column - 1);
    view.setCaret({0, length});
    std::printf("find backward from the end, the first \"1.\": %.3f s\n", Time([&] { view.find("1.", true); }));

    // Go to: the last place, then the first.
    std::printf("go to place %zu: %.6f s\n", length - 2,
                Time([&] { (void)view.goToPlace(static_cast<long long>(length - 2)); }));
    std::printf("go to place 1: %.6f s\n", Time([&] { (void)view.goToPlace(1); }));

    // Save all of it, fsync included.
    const std::string path = folder + "/window_bench.txt";
    std::printf("save %zu characters: %.2f s\n", length + 1, Time([&] { view.saveTo(path, false); }));
    ::unlink(path.c_str());

    // Copy: a 100,000,000-character selection, and the whole memo.
    const std::size_t part = std::min<std::size_t>(length, 100'000'000);
    view.setCaret({0, 0});
    view.setCaret({0, part}, true);
    MeasureCopy(view, "of 100,000,000 characters", part);
    {
        // The way before: the text as a std::string, then as a QString handed to setText.
        const double before = ResidentMiB();
        ResetPeak();
        const double seconds = Time([&] {
            const std::string text = view.selectedText();
            QApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        });
        const double added = PeakMiB() - before;
        std::printf("copy of 100,000,000 characters as before (std::string, then QString): %.3f s, peak +%.0f MiB "
                    "(%.2f x its size)\n",
                    seconds, added, added / (static_cast<double>(part) / (1 << 20)));
        QApplication::clipboard()->clear();
    }
    view.selectAll();
    MeasureCopy(view, "of the whole memo", length);
    return 0;
}
