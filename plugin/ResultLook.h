// The common look of the result windows, as picture data: the fixed-pitch face of language text 4
// at height 13, black text placed by its top.
#pragma once

#include <string>
#include <string_view>

#include "common/LangText.h"
#include "common/Picture.h"

namespace plugin {

inline pic::Font ResultFont(int language) {
    pic::Font f;
    f.face = GetLangText(language, 4);
    if (f.face.empty()) f.face = "Courier New";
    f.height = 13;
    f.fixedPitch = true;
    return f;
}

// An empty window picture set up with the common look.
inline pic::Picture ResultPicture(int language) {
    pic::Picture p(pic::Space::Pixels);
    p.SetFont(ResultFont(language));
    p.SetPen(pic::kBlack);
    return p;
}

}  // namespace plugin
