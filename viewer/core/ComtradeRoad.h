// The window-free rules of the way a record from another recorder (COMTRADE) reaches the viewer:
// the file dialog's kinds, the channel selection's limits and the lines and picture of the
// "Import notes" window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Picture.h"
#include "record/ComtradeImport.h"

namespace viewer {

// File > Open: every kind of record the viewer reads, then each kind alone (the extensions in
// either letter case, as the open check takes them).
inline constexpr const char* kOpenFilter =
    "Records (*.osc *.csv *.cfg *.cff *.OSC *.CSV *.CFG *.CFF);;"
    "Waveform data files (*.osc *.OSC);;CSV text records (*.csv *.CSV);;"
    "COMTRADE records (*.cfg *.cff *.CFG *.CFF);;All files (*)";
inline constexpr const char* kOpenCaption = "Open";

inline constexpr const char* kImportNotesCaption = "Import notes";
// The notes window's way to read the record again with its names in another code page.
inline constexpr const char* kReopenCodePageLabel = "Code page of the names :";
inline constexpr const char* kReopenButton = "Open &again in this code page";
// The question for the data file of a configuration that has none of its own name beside it.
inline constexpr const char* kDataFileCaption = "Open the data file of the record";
inline constexpr const char* kDataFileFilter =
    "COMTRADE data files (*.dat *.DAT);;All files (*)";
inline constexpr const char* kSelectionCaption = "Select COMTRADE Channels";

// The most channels of each kind a selection may hold (the store's channels).
inline constexpr int kSelectableAnalog = 16;
inline constexpr int kSelectableDigital = 32;
inline constexpr const char* kMsgTooManyAnalog = "At most 16 analog channels can be loaded.";
inline constexpr const char* kMsgTooManyDigital = "At most 32 digital channels can be loaded.";
inline constexpr const char* kMsgNoAnalog = "Select at least one analog channel.";

// The refusal of a selection of that many channels (UTF-8), empty when it is accepted.
std::string SelectionRefusal(int analog, int digital);

// A channel row's cells in the selection dialog's column order (number, name, phase, circuit,
// unit, range; UTF-8).
std::vector<std::string> SelectionCells(const comtrade::ChannelRow& row);
// The captions of those columns.
const std::vector<std::string>& SelectionColumns();

// The lines of the "Import notes" window and of a run without a screen (UTF-8): the record's
// file and revision, its stamps and codes, the code page its names were read in (where they are
// not plain ASCII), each note, then the header and information texts.
std::vector<std::string> ImportNoteLines(const comtrade::ImportInfo& info);

// The notes window opens by itself after a load when the mapping left notes (a reference of the
// phase angles on the first channel, as every other record has it, is none), or when the
// record's names are in a code page (which the window lets the user change).
bool ImportNotesWanted(const comtrade::ImportInfo& info);

// The window's picture (window pixels): the lines (UTF-8, drawn as they are) one below the
// other, each wrapped at blanks (a word wider than the window between characters) so that every
// text lies within width; a note's line ("- " first) hangs its wrapped lines under its text.
// height receives the height the picture takes. The time grows with the texts' length.
pic::Picture BuildImportNotesPicture(const std::vector<std::string>& lines, double width,
                                     const pic::Font& font, const pic::TextMeasure& measure,
                                     double& height);

// One UTF-8 line cut into pieces no wider than width (at blanks where it can, else between
// characters; a character is never split, and one wider than width goes alone). An empty line
// stays one empty piece.
std::vector<std::string> WrapText(std::string_view line, double width, const pic::Font& font,
                                  const pic::TextMeasure& measure);

}  // namespace viewer
