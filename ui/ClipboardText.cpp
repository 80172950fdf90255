// ClipboardText: the plain-text formats, produced on request.
#include "ClipboardText.h"

#include <QStringList>
#include <QVariant>

namespace {

const QStringList& TextFormats() {
    static const QStringList formats = {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")};
    return formats;
}

}  // namespace

QStringList ClipboardText::formats() const { return TextFormats(); }

bool ClipboardText::hasFormat(const QString& mimeType) const { return TextFormats().contains(mimeType); }

QVariant ClipboardText::retrieveData(const QString& mimeType, QMetaType) const {
    // QMimeData turns the bytes into a QString for a reader that asks for one.
    if (!hasFormat(mimeType)) return {};
    return QVariant(produce_());
}
