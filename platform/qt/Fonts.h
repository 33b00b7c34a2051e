// Font faces the system names, resolved to the faces present on this platform: "Courier New"
// -> Liberation Mono, "ＭＳ ゴシック" / "ＭＳ 明朝" / "MS Gothic" / "MS Mincho" -> IPAGothic
// (registered once with QFont::insertSubstitution); "Fixedsys" -> the same fixed-pitch faces as
// "Courier New".
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

#include <string>

namespace platform {

// Registers the substitutions (once per process; later calls do nothing). Needs a QGuiApplication.
void InstallFontSubstitutions();

// A font of the face (CP932 name as stored) with a pixel height for the cell; the substitutions
// are installed first.
QFont MakeFont(const std::string& faceCp932, int pixelHeight, int weight = QFont::Normal,
               bool italic = false);
QFont MakeFont(const QString& face, int pixelHeight, int weight = QFont::Normal,
               bool italic = false);

// The font a dialog template names, at the 96 dots per inch its layout was made for: "Courier
// New" 8 (11 pixels) unless the template names another.
QFont TemplateFont(const QString& face = QStringLiteral("Courier New"), int points = 8);

// A template size in dialog units as pixels, with the real metrics of the template's font: a
// horizontal unit is a quarter of its average character width (of the 52 Latin letters, up to
// the next whole pixel), a vertical unit an eighth of its cell height.
QSize DialogUnitsToPixels(int widthDlu, int heightDlu, const QFont& templateFont = TemplateFont());

}  // namespace platform
