// Fills the record store from a COMTRADE record (Comtrade.h) and a selection: which channels,
// which code page their names are in. The mapping follows the store's limits (16 analog and 32
// digital channels, 132096 samples, one sampling rate with whole samples per cycle, 16-bit counts)
// and writes every choice and loss into the record's import notes, which stay with the loaded
// record until the next one replaces it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/Comtrade.h"

class MessageSink;
struct RecordStore;

namespace comtrade {

// The code pages a name may be in, in the order they are tried; "UTF-8" first.
const std::vector<std::string>& CodePages();
// The code page of CodePages() a name given by a person stands for, ignoring case ("cp1251",
// and either half of "CP1252/Latin-1"); empty when it names none.
std::string CodePageNamed(const std::string& name);
// The most plausible code page of a text's bytes: "UTF-8" when they are valid UTF-8 (and so
// for plain ASCII), else the likeliest of the others.
std::string GuessCodePage(const std::string& bytes);
// The bytes decoded from the code page into UTF-8.
std::string DecodeText(const std::string& bytes, const std::string& codePage);

// One row of the selection dialog: every text in UTF-8.
struct ChannelRow {
    int number = 0;  // the channel's number in the file
    std::string name, phase, circuit, unit, range;
    bool changes = false;  // digital: changes state within the data
};

struct Selection {
    std::vector<int> analog;   // indices into cfg.analog, at most 16, in the order stored
    std::vector<int> digital;  // indices into cfg.digital, at most 32
    std::string codePage;      // of the configuration's names
};

// Rows of the selection dialog for the record's analog and digital channels.
std::vector<ChannelRow> AnalogRows(const Record& r, const std::string& codePage);
std::vector<ChannelRow> DigitalRows(const Record& r, const std::string& codePage);

// The default: complete three-phase sets first (voltages before currents of a circuit), then the
// rest in file order; digital channels that change state first, then the rest in file order. The
// names are read in the code page given, else in the one guessed from the configuration.
Selection DefaultSelection(const Record& r, const std::string& codePage = {});

// True when the record has more channels than the store holds (the selection dialog is then
// offered).
bool NeedsSelection(const Record& r);

// What the store got from the record; notes are UTF-8 lines.
struct ImportInfo {
    bool fromComtrade = false;
    std::string path;                 // the .cfg or .cff the record came from
    std::vector<std::string> notes;   // mapped, left out or changed
    // Shown with the record's properties: the full stamps and the 2013 codes (UTF-8).
    std::string startStamp, triggerStamp, timeCode, localCode, tmqCode;
    int leapSecond = 0;
    int revision = 0;
    std::string header, information;  // .hdr and .inf as text (UTF-8)

    // What the store holds only in part, for an export of the record: each text in full (UTF-8)
    // beside the bytes the store got from it, so that a text changed in the viewer since (the
    // store's bytes are then others) wins over the kept one.
    struct KeptText {
        std::string full;
        std::string stored;  // the store's field after the load, up to its NUL
        // The full text while the store's field still holds what the load put there.
        const char* While(const char* field, size_t size) const;
    };
    KeptText station, device;         // the header's SSName and GroupName
    std::vector<KeptText> names;      // per store channel 0-47: Name (empty when unused)
    std::vector<KeptText> circuits;   // and Element
    std::vector<KeptText> units;      // per analog channel 0-15: the unit's text
    std::vector<uint16_t> unitCodes;  // and its unit code after the load
    // The stamps of the first stored sample and of the trigger as the export writes them
    // ("dd/mm/yyyy,hh:mm:ss.ssssss", nine digits when a revision 2013 file gives nanoseconds);
    // empty when the record has no start. They hold while the header's date, trigger sample
    // and sampling frequency are still those below.
    std::string firstSampleStamp, triggerSampleStamp;
    uint8_t keptDate[7] = {};
    int32_t keptDataSample = 0, keptSample = 0;

    // How far after the second its header's date holds the first stored sample lies (the store's
    // date is kept to the second), with that date and the sampling frequency it holds for.
    int64_t startNanoseconds = 0;
    uint8_t startDate[7] = {};
    int32_t startRate = 0;

    // Set by LoadComtrade, for a load of the same record again: the channels and the code page
    // it was mapped with, the data file named for it (empty: the one beside it), and whether
    // the configuration's texts are other than plain ASCII (their code page then matters).
    Selection selection;
    std::string dataPath;
    bool textsInCodePage = false;
    // The reference of the phase angles the load set (Disp.Kijun_ch and Kijun_ch2), so that a
    // user's choice since is told from it.
    int32_t reference = -1, referenceSlot = -1;
};

// The start of the import note that names the reference of the phase angles.
inline constexpr const char* kReferenceNote = "the reference for phase angles is ";

// The import information of the record in the store; reset (fromComtrade false) by every load
// of another record through the per-record clear list.
ImportInfo& CurrentImport();

// How far after the whole second of its header's date the record in the store starts, in
// nanoseconds: a record read from COMTRADE keeps its start's fraction while the header's date and
// sampling frequency are those it was read with; 0 for any other record.
int64_t StartFractionNanoseconds(const RecordStore& s);

// Maps the record onto the store with the selection. A record that cannot be mapped (no steady
// rate, fewer than 8 samples per cycle or more than the store holds, no rows, no channel whose
// values the store can hold) returns false with `error` (UTF-8) and leaves the store as it was. On success the store holds a record as a CSV text record's load leaves it
// (phase sets built, time axis aligned, not modified, FileExist 1) and CurrentImport() its notes;
// the reference of the phase angles is the voltage of phase A of the first complete three-phase
// set that carries an AC signal, else the first channel that carries one (noted).
bool MapIntoStore(const Record& r, const Selection& sel, std::string& error);

// What a program already knows of the record it loads: the data file the user named for it,
// and the selection of an earlier load of it (a load again in another code page). The kept
// selection's channels are taken where the files still have them; where none is left, the
// default selection in the kept code page.
struct LoadChoices {
    std::string dataPath;                // empty: the data file beside the configuration
    std::optional<Selection> selection;  // empty: the default, or what `choose` answers
    std::string codePage;                // of the names, one of CodePages(); empty: guessed
    // The reference of the phase angles a user chose for the record (Disp.Kijun_ch and
    // Kijun_ch2): it stays, where the record still has that channel; -1: the load chooses.
    int32_t reference = -1, referenceSlot = -1;
};

// The whole road for a program: reads the files at path, asks `choose` for the selection when
// the record has more channels than the store holds (an unattended caller passes nullptr and
// gets the default), maps it, and reports a refusal through the sink as one message (UTF-8, so
// that names show as they are) that names the file and the reason. False when refused or
// cancelled (choose returns false).
using SelectionChooser = std::function<bool(const Record&, Selection&)>;
bool LoadComtrade(const std::string& path, MessageSink& sink, const SelectionChooser& choose,
                  const LoadChoices& choices = {});

}  // namespace comtrade
