// The printed parameter lists as page pictures: the AC and DC channel lists drawn on the
// caller's page (0.1 mm, y up; a line at position p lies at y = trunc(p x lineStep)), and the
// pages of the relay settings' own print job ("Setting Relay"). The exact line texts are built
// here too, so the layout is tested without a printer.
#pragma once

#include <string>
#include <vector>

#include "common/Picture.h"
#include "ElemConf/core/LibraryState.h"

namespace elemconf {

extern const char* const kParameterListBanner;  // "             ********  Parameter List  ********"
extern const char* const kRelayJobName;         // "Setting Relay"

// Texts of the print.
std::string PrintPhaseName(int scheme, int code);  // padded to 3; "---" for 0 and unknown codes
const char* PrintColourName(int code);             // "  " for codes without a name
std::string PrintAcUnitText(uint16_t unit);
std::string AcPrintLine(int channel, const OscChannelRecord& rec, int scheme);
std::string DcPrintLine(int channel, const OscChannelRecord& rec);
std::string RelayParameterLine(const RelayParameter& p, double value);

// y of a line position: trunc(p x lineStep).
int LineY(double position, double lineStep);

// What is printed on the caller's page for a print mode (AC list, DC list, or the common header
// alone for any other mode). The texts take font. A sheet reference that is missing prints no
// rows.
pic::Picture BuildListPage(int32_t mode, const SheetRefs& sheet, const std::string& title,
                           double lineStep, const pic::Font& font, int scheme, int dcCount);

// The relay settings' own job: every page it prints, each already ended. h is the text height
// of the job's font ("a"), lineStep the caller's step (made positive here). Pages in 0.1 mm.
struct RelayPrintLayout {
    int h = 0;
    int d = 0;      // one text line: trunc(0.8 h)
    int limit = 0;  // a page is full when the counter exceeds 2 (h + 22 d)
};
RelayPrintLayout RelayLayout(int h);
std::vector<pic::Picture> BuildRelayPages(const SheetRefs& sheet, const std::string& title,
                                          double lineStep, int h, const pic::Font& font);

}  // namespace elemconf
