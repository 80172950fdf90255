// Text offered to the clipboard or the X11 selection without extra copies: made when a reader asks.
#pragma once

#include <QByteArray>
#include <QMimeData>

#include <functional>

// Plain UTF-8 text whose bytes come from a function, called only when a
// reader asks for them. A snapshot held in a QByteArray is handed out shared,
// so the text costs its own size once however often it is read.
class ClipboardText : public QMimeData {
public:
    explicit ClipboardText(std::function<QByteArray()> produce) : produce_(std::move(produce)) {}

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::function<QByteArray()> produce_;
};
