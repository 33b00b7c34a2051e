/*
 * Moves blocks of bytes and plain text through the application clipboard, filing each block under
 * a MIME type built from its format name; each call returns false or an empty result when there is
 * no clipboard.
 */
#include "platform/qt/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

QString ClipboardMimeType(const std::string& formatName) {
    // Latin-1, then lower case: "OSCWAVEDATA2" becomes "application/x-oscwavedata2".
    return QStringLiteral("application/x-") + QString::fromLatin1(formatName.c_str()).toLower();
}

bool ClipboardPutBytes(const std::string& formatName, const std::vector<uint8_t>& bytes,
                       const QString* text) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb == nullptr || formatName.empty()) return false;
    // The clipboard takes ownership of the QMimeData handed to setMimeData, so it is not deleted
    // here.
    auto* mime = new QMimeData;
    mime->setData(ClipboardMimeType(formatName),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
    if (text != nullptr) mime->setText(*text);
    // Replaces whatever the clipboard held, in every format.
    cb->setMimeData(mime);
    return true;
}

bool ClipboardGetBytes(const std::string& formatName, std::vector<uint8_t>& out) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb == nullptr) return false;
    const QMimeData* mime = cb->mimeData();
    QString type = ClipboardMimeType(formatName);
    if (mime == nullptr || !mime->hasFormat(type)) return false;
    QByteArray d = mime->data(type);
    // Copies the bytes, so out does not depend on the clipboard's data after the return.
    out.assign(reinterpret_cast<const uint8_t*>(d.constData()),
               reinterpret_cast<const uint8_t*>(d.constData()) + d.size());
    return true;
}

bool ClipboardHasFormat(const std::string& formatName) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb == nullptr) return false;
    const QMimeData* mime = cb->mimeData();
    return mime != nullptr && mime->hasFormat(ClipboardMimeType(formatName));
}

void ClipboardPutText(const QString& text) {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(text);
}

QString ClipboardGetText() {
    QClipboard* cb = QGuiApplication::clipboard();
    return cb ? cb->text() : QString();
}

}  // namespace platform
