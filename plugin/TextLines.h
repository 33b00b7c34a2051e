// A result window's picture as data: the lines of text it draws, each placed by the top of its
// text. The windows build these without Qt; the skeleton draws them.
#pragma once

#include <string>
#include <vector>

namespace plugin {

struct TextLine {
    int x = 8;
    int y = 0;
    std::string text;  // CP932
};

using TextLines = std::vector<TextLine>;

}  // namespace plugin
