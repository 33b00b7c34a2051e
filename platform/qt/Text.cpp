#include "platform/qt/Text.h"

#include "platform/Encoding.h"

namespace platform {

QString FromCp932(std::string_view cp932) {
    std::string u = Cp932ToUtf8(cp932);
    return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string ToCp932(const QString& text) {
    QByteArray u = text.toUtf8();
    return Utf8ToCp932(std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

}  // namespace platform
