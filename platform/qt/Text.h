// CP932 text at the Qt boundary: the core keeps texts as CP932 bytes; widgets get QStrings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

QString FromCp932(std::string_view cp932);
std::string ToCp932(const QString& text);

}  // namespace platform
