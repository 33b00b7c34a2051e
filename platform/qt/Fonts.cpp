/*
 * Maps font faces named in stored data and dialog templates onto faces this platform has. It
 * builds pixel-height fonts from them and turns dialog units into pixels with the real metrics of
 * the template font.
 */
#include "platform/qt/Fonts.h"

#include "platform/qt/Text.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

void InstallFontSubstitutions() {
    // call_once registers the substitutions a single time, even when callers run at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList mono{QStringLiteral("Liberation Mono"),
                               QStringLiteral("DejaVu Sans Mono")};
        QFont::insertSubstitutions(QStringLiteral("Courier New"), mono);
        QFont::insertSubstitutions(QStringLiteral("Fixedsys"), mono);
        const QStringList jp{QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                             QStringLiteral("Noto Sans Mono CJK JP"),
                             QStringLiteral("Noto Sans CJK JP")};
        for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝",
                                 "MS Gothic", "MS Mincho", "MS PGothic", "MS PMincho"})
            QFont::insertSubstitutions(QString::fromUtf8(face), jp);
    });
}

QFont MakeFont(const QString& face, int pixelHeight, int weight, bool italic) {
    InstallFontSubstitutions();
    QFont f(face);
    // A height of zero or less becomes 1 pixel.
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(italic);
    // These two faces also get the typewriter hint, so font matching leans toward a fixed-pitch
    // face.
    if (face.compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0 ||
        face.compare(QStringLiteral("Fixedsys"), Qt::CaseInsensitive) == 0)
        f.setStyleHint(QFont::TypeWriter);
    return f;
}

QFont MakeFont(const std::string& faceCp932, int pixelHeight, int weight, bool italic) {
    return MakeFont(FromCp932(faceCp932), pixelHeight, weight, italic);
}

QFont TemplateFont(const QString& face, int points) {
    // Points become pixels at 96 dpi, rounded to the nearest pixel: 8 points gives (768 + 36) / 72
    // = 11.
    return MakeFont(face, (points * 96 + 36) / 72);
}

QSize DialogUnitsToPixels(int widthDlu, int heightDlu, const QFont& templateFont) {
    // A unit holds whole characters: the average advance is taken up to the next pixel.
    const QFontMetricsF fm(templateFont);
    const double letters =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 1e-6 keeps an exact whole width from rounding up: a 312-pixel run of letters gives 6,
    // and 313 gives 7.
    const int baseX = std::max(static_cast<int>(std::ceil(letters / 52 - 1e-6)), 1);
    const int baseY = std::max(static_cast<int>(std::ceil(fm.height() - 1e-6)), 1);
    // Both results round to the nearest pixel: 100 x 50 units with bases 7 and 14 give (700 + 2) /
    // 4 = 175 and (700 + 4) / 8 = 88.
    return QSize((widthDlu * baseX + 2) / 4, (heightDlu * baseY + 4) / 8);
}

}  // namespace platform
