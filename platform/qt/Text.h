// CP932 text at the Qt boundary: the core keeps texts as CP932 bytes; widgets get QStrings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

QString FromCp932(std::string_view cp932);
std::string ToCp932(const QString& text);

// A label's or button's text as it is drawn: each mnemonic's "&" goes (it only underlines its
// letter), "&&" stands for one "&". For every text a program writes out in place of a window.
QString WithoutMnemonics(const QString& text);

}  // namespace platform
