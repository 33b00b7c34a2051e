// Font faces the system names, resolved to the faces present on this platform: "Courier New"
// -> Liberation Mono, "ＭＳ ゴシック" / "ＭＳ 明朝" / "MS Gothic" / "MS Mincho" -> IPAGothic
// (registered once with QFont::insertSubstitution).
#pragma once

#include <QFont>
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

}  // namespace platform
