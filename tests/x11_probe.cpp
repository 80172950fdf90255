// A second X11 client for the window test: reads the CLIPBOARD or PRIMARY selection, or owns PRIMARY for a while.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const char* usage = "usage: x11_probe clipboard | primary | own-primary TEXT SECONDS\n";
    if (argc < 2) return std::fputs(usage, stderr), 2;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (std::strcmp(argv[1], "clipboard") == 0 || std::strcmp(argv[1], "primary") == 0) {
        const auto mode = argv[1][0] == 'c' ? QClipboard::Clipboard : QClipboard::Selection;
        std::fputs(clipboard->text(mode).toUtf8().constData(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "own-primary") == 0 && argc == 4) {
        clipboard->setText(QString::fromUtf8(argv[2]), QClipboard::Selection);
        QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, &QCoreApplication::quit);
        return QGuiApplication::exec();
    }
    return std::fputs(usage, stderr), 2;
}
