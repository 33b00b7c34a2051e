#include "platform/qt/Text.h"

#include "platform/Encoding.h"

namespace platform {

QString FromCp932(std::string_view cp932) {
    // Plain ASCII reads the same in code page 932: no conversion needed.
    bool ascii = true;
    for (char c : cp932) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
    std::string u = Cp932ToUtf8(cp932);
    return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string ToCp932(const QString& text) {
    QByteArray u = text.toUtf8();
    return Utf8ToCp932(std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

QString WithoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 >= text.size()) break;  // a final "&" marks nothing and is not drawn
            ++i;                              // the character after it is drawn, "&" included
        }
        out += text[i];
    }
    return out;
}

}  // namespace platform
