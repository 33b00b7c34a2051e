// The record store filled from a record: the selection cleaned, the plan made, the store's
// header, channels and values written in named steps, and the import notes kept with the record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "calc/Calc.h"
#include "common/Crc.h"
#include "common/OscLayout.h"
#include "common/Units.h"
#include "common/TimeText.h"
#include "platform/Encoding.h"
#include "record/ComputedChannels.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "record/comtrade/Channels.h"
#include "record/comtrade/CodePages.h"
#include "record/comtrade/KeptTexts.h"
#include "record/comtrade/Rate.h"
#include "record/comtrade/Values.h"

namespace comtrade {
namespace mapping {
namespace {

uint8_t Bcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

// What the steps of one mapping share.
struct Load {
    explicit Load(const Record& rec) : r(rec), cfg(rec.cfg), notes(rec.notes) {}
    const Record& r;
    const Config& cfg;
    std::vector<int> analog, digital;  // the selection: indices into cfg.analog, cfg.digital
    std::string codePage;              // of the names
    Plan plan;
    std::vector<std::string> notes;
    bool changedText = false;          // a name is cut or changed in the store
    int64_t startNs = 0;               // the first stored sample after its second, in ns
    std::vector<CountCopy> copies;     // of each selected analog channel
    std::vector<ChannelClass> classes;  // of every analog channel of the record
};

// The selection: valid, distinct indices, at most what the store holds, in the given order.
std::vector<int> CleanSelection(const std::vector<int>& in, size_t count, size_t cap) {
    std::vector<int> out;
    std::vector<bool> seen(count, false);
    for (const int k : in) {
        if (k < 0 || static_cast<size_t>(k) >= count || seen[static_cast<size_t>(k)]) continue;
        if (out.size() >= cap) break;
        seen[static_cast<size_t>(k)] = true;
        out.push_back(k);
    }
    return out;
}

// The note on the channels of a kind that the selection leaves out.
template <typename NameOf>
void NoteLeftOut(std::vector<std::string>& notes, const char* kind, size_t count,
                 const std::vector<int>& kept, NameOf nameOf) {
    std::vector<bool> in(count, false);
    for (const int k : kept) in[static_cast<size_t>(k)] = true;
    std::string list;
    size_t n = 0;
    for (size_t k = 0; k < count; ++k) {
        if (in[k]) continue;
        ++n;
        list += Printf("%s%zu '", list.empty() ? "" : ", ", k + 1) + nameOf(k) + "'";
    }
    if (n > 0)
        notes.push_back(Printf("%zu %s channels left out: ", n, kind) + list);
}

void NoteLeftOutChannels(Load& L) {
    NoteLeftOut(L.notes, "analog", L.cfg.analog.size(), L.analog,
                [&](size_t k) { return DecodeText(L.cfg.analog[k].name, L.codePage); });
    NoteLeftOut(L.notes, "digital", L.cfg.digital.size(), L.digital,
                [&](size_t k) { return DecodeText(L.cfg.digital[k].name, L.codePage); });
}

// Each buffer is cleared past what this record writes into it; what it writes is written whole.
void ClearBuffers(const Load& L) {
    const int32_t n = static_cast<int32_t>(L.plan.n);
    const int32_t words = (n + 15) / 16;
    for (int c = 0; c < kStoredChannels; ++c) {
        const bool filled = c < kAnalogChannels ? static_cast<size_t>(c) < L.analog.size()
                                                : static_cast<size_t>(c - kAnalogChannels) < L.digital.size();
        ClearChannelBufferFrom(c, filled ? (c < kAnalogChannels ? n : words) : 0);
    }
}

// The counts copied as they are, and what the pass over the rows takes.
std::vector<CountCopy> CountCopies(const Load& L) {
    std::vector<CountCopy> copies(L.analog.size());
    for (size_t i = 0; i < L.analog.size(); ++i) {
        copies[i] = CountCopyOf(L.r, L.analog[i], L.plan);
    }
    return copies;
}

// The header: names, the start to the second, the trigger, length, rate and channel counts.
void StoreHeader(Load& L, RecordStore& s) {
    const Config& cfg = L.cfg;
    const Plan& plan = L.plan;
    std::vector<std::string>& notes = L.notes;
    const int32_t n = static_cast<int32_t>(plan.n);
    OscFileHeader& h = s.Header;
    std::memset(&h, 0, sizeof h);
    h.Dist = kDist;
    h.Version = kVersion;
    const std::string station = DecodeText(cfg.station, L.codePage);
    const std::string device = DecodeText(cfg.device, L.codePage);
    if (!StoreText(h.SSName, sizeof h.SSName, station)) {
        notes.push_back("station name in full: " + station);
        L.changedText = true;
    }
    if (!StoreText(h.GroupName, sizeof h.GroupName, device)) {
        notes.push_back("device name in full: " + device);
        L.changedText = true;
    }
    // The start of the stored samples, to the second.
    if (cfg.start.valid) {
        // In whole seconds and nanoseconds, so that no year overflows the arithmetic; the
        // first stored sample's seconds after the start within what any stamp can say.
        double after = plan.r0Seconds + static_cast<double>(plan.w0) / plan.storedRate;
        after = after >= 0.0 ? std::min(after, 1e15) : 0.0;
        const double whole = std::floor(after);
        int64_t secs = StampSeconds(cfg.start) + static_cast<int64_t>(whole);
        int64_t ns = cfg.start.nanoseconds + std::llround((after - whole) * 1e9);
        secs += ns / 1000000000LL;
        ns %= 1000000000LL;
        // The store's date holds the years 0 to 9999.
        const int64_t last = DaysFromCivil(9999, 12, 31) * 86400 + 86399;
        if (secs > last) {
            notes.push_back(
                "the start of the stored samples lies after the store's last date, "
                "31/12/9999 23:59:59: it is kept as that");
            secs = last;
            ns = 0;
        }
        L.startNs = ns;
        const Civil c = CivilFromSeconds(secs);
        const int year = static_cast<int>(std::clamp<int64_t>(c.year, 0, 9999));
        h.Date[0] = Bcd(year / 100);
        h.Date[1] = Bcd(year % 100);
        h.Date[2] = Bcd(c.month);
        h.Date[3] = Bcd(c.day);
        h.Date[4] = Bcd(c.hour);
        h.Date[5] = Bcd(c.minute);
        h.Date[6] = Bcd(c.second);
        if (ns != 0)
            notes.push_back("the start is kept to the second; the trigger sample is exact");
    } else {
        notes.push_back("the start time is missing");
    }
    h.DataSample = static_cast<int32_t>(plan.trigger);
    h.Length = n;
    h.Sample = plan.storedRate;
    h.Cyc = static_cast<int16_t>(plan.spc);
    h.ACch = static_cast<uint16_t>(L.analog.size());
    h.DCch = static_cast<uint16_t>(L.digital.size());
}

// Every channel record as an empty one of this record's header.
void ResetChannels(RecordStore& s) {
    const OscFileHeader& h = s.Header;
    const uint16_t crc = CalcHeaderCrc(h);
    for (int c = 0; c < kAllChannels; ++c) {
        OscChannelRecord& ch = s.Channels[c];
        std::memset(&ch, 0, sizeof ch);
        ch.type = 0x10;
        std::memcpy(ch.Date, h.Date, sizeof ch.Date);
        ch.DataSample = h.DataSample;
        ch.Width = 1.0;
        ch.Calib = 1.0;
        ch.RatioOsc = 1;
        ch.RatioRy = 1;
        ch.Sample = h.Sample;
        ch.Cyc = h.Cyc;
        ch.color = 11;
        ch.Crc = crc;
        ch.Dummy[0] = 1;
    }
    for (int c = 0; c < kAnalogChannels; ++c) s.Disp.SrcLine[c] = 0;
}

// The note on a selected analog channel's unit where it is not the store's own spelling: read in
// another spelling, guessed from the name, or measured in the file's own unit.
void NoteUnit(Load& L, const std::string& label, const ChannelClass& cl,
              const std::string& unitText) {
    const UnitCode& u = cl.unit;
    if (cl.unitFromName) {
        L.notes.push_back(label + ": no unit: taken as " + u.readAs + " from the name");
    } else if (!u.known) {
        L.notes.push_back(label +
                          (unitText.empty()
                               ? ": no unit"
                               : ": unit '" + unitText + "' is no voltage or current") +
                          ": measured in its own unit; it enters no phase set");
    } else if (!u.exact) {
        const std::string side =
            !u.compound ? std::string()
                        : std::string(" (secondary/primary), the unit of the ") +
                              (u.secondarySide ? "secondary" : "primary") +
                              " side the values are on (PS " + (u.secondarySide ? "S" : "P") + ")";
        L.notes.push_back(label + ": unit '" + unitText + "' is read as " + u.readAs + side +
                          (u.factor != 1.0 ? " (values x " + NumberText(u.factor) + ")" : ""));
    }
    if (cl.lineToLine)
        L.notes.push_back(label +
                          ": two phase marks in the name: a line-to-line quantity, stored "
                          "without a phase");
}

// The notes on the phase sets formed from the channels' names, a note for each stored line.
void NotePhasesFromNames(Load& L, const RecordStore& s) {
    static const char* const kPhaseNames[8] = {"", "A", "B", "C", "N", "AB", "BC", "CA"};
    std::vector<std::string> lines(kPhaseSets + 1);
    for (size_t i = 0; i < L.analog.size(); ++i) {
        const ChannelClass& cl = L.classes[static_cast<size_t>(L.analog[i])];
        const int line = s.Channels[i].Line;
        if (!cl.phaseFromName || line < 1 || line > kPhaseSets) continue;
        const AnalogChannel& src = L.cfg.analog[static_cast<size_t>(L.analog[i])];
        std::string& text = lines[static_cast<size_t>(line)];
        text += Printf("%s%d '", text.empty() ? "" : ", ", src.number) +
                DecodeText(src.name, L.codePage) + "' " + kPhaseNames[cl.phase];
    }
    for (int line = 1; line <= kPhaseSets; ++line)
        if (!lines[static_cast<size_t>(line)].empty())
            L.notes.push_back(Printf("line %d: phases from the names (the ph field is empty or the "
                                     "same on every channel of the set): analog ",
                                     line) +
                              lines[static_cast<size_t>(line)]);
}

// The selected analog channels whose values the store can hold; each other one is left out with
// a note, and `refusal` names the first of them with its reason.
std::vector<int> StorableChannels(Load& L, std::string& refusal) {
    std::vector<int> out;
    for (const int k : L.analog) {
        const AnalogChannel& src = L.cfg.analog[static_cast<size_t>(k)];
        const std::string why = Unstorable(L.r, k, L.classes[static_cast<size_t>(k)].unit.factor);
        if (why.empty()) {
            out.push_back(k);
            continue;
        }
        const std::string label =
            Printf("analog %d '", src.number) + DecodeText(src.name, L.codePage) + "'";
        L.notes.push_back(label + " is left out: " + why);
        if (refusal.empty()) refusal = label + ": " + why;
    }
    return out;
}

// Analog channels (the counts of rows in place are copied already): names, units, phase sets,
// values, ratios and skews.
void StoreAnalogChannels(Load& L, RecordStore& s) {
    const Record& r = L.r;
    const Config& cfg = L.cfg;
    const Plan& plan = L.plan;
    const std::vector<int>& analog = L.analog;
    const std::string& codePage = L.codePage;
    std::vector<std::string>& notes = L.notes;
    std::vector<CountCopy>& copies = L.copies;
    bool& changedText = L.changedText;
    const int32_t n = static_cast<int32_t>(plan.n);
    CopyCounts(r, analog, plan, copies, s.Analog);
    const std::vector<ChannelClass>& classes = L.classes;
    const std::vector<int> circuit = CircuitNumbers(classes, analog);
    bool lineNote = false;
    for (size_t i = 0; i < analog.size(); ++i) {
        const int k = analog[i];
        const AnalogChannel& src = cfg.analog[static_cast<size_t>(k)];
        OscChannelRecord& ch = s.Channels[i];
        const std::string name = DecodeText(src.name, codePage);
        const std::string label = Printf("analog %d '", src.number) + name + "'";
        if (!StoreText(ch.Name, sizeof ch.Name, name)) {
            notes.push_back(label + ": the name is cut or changed in the store");
            changedText = true;
        }
        const std::string element = DecodeText(src.circuit, codePage);
        if (!StoreText(ch.Element, sizeof ch.Element, element)) {
            notes.push_back(label + ": circuit '" + element + "' is cut or changed in the store");
            changedText = true;
        }
        const std::string unitText = Trim(DecodeText(src.unit, codePage));
        const ChannelClass& cl = classes[static_cast<size_t>(k)];
        ch.Unit = cl.unit.code;
        NoteUnit(L, label, cl, unitText);
        ch.Elem = ElemOf(cl);
        const int circ = circuit[i];
        if (circ >= 0 && circ < kPhaseSets) {
            ch.Line = static_cast<uint16_t>(circ + 1);
        } else if (circ >= kPhaseSets && !lineNote) {
            notes.push_back("more than 10 circuits: channels of circuits past the tenth get no line");
            lineNote = true;
        }
        s.Disp.SrcLine[i] = ch.Line;
        static const uint8_t kColors[8] = {11, 10, 8, 0, 12, 11, 11, 11};
        ch.color = kColors[cl.phase];

        const CountCopy& cc = copies[i];
        Mapped m;
        if (cc.copied) {
            m.scale = cc.scale;
            m.exact = true;
            m.missing = cc.missing;
        } else {
            m = MapAnalog(r, k, cc, plan, s.Analog[i]);
        }
        NoteChannelBufferWritten(static_cast<int>(i), n);
        // The ratio: primary / secondary as a whole number.
        double p = src.primary, q = src.secondary;
        if (!(p > 0.0) || !(q > 0.0) || !std::isfinite(p) || !std::isfinite(q)) {
            if (!(p == 1.0 && q == 1.0))
                notes.push_back(label + ": the ratio " + NumberText(p) + "/" + NumberText(q) +
                                " is no ratio: 1 is taken");
            p = q = 1.0;
        }
        const double ratio = p / q;
        const bool secondary = src.ps == 'S' || src.ps == 's';
        const double primaryScale = m.scale * cl.unit.factor * (secondary ? ratio : 1.0);
        long stored = std::clamp(std::lround(ratio), 1L, 65535L);
        if (static_cast<double>(stored) != ratio)
            notes.push_back(label + ": the ratio " + NumberText(p) + "/" + NumberText(q) +
                            " is no whole number: the primary values are as in the file, the "
                            "secondary values shown are the primary values / " +
                            std::to_string(stored));
        ch.RatioOsc = static_cast<uint16_t>(stored);
        ch.RatioRy = static_cast<uint16_t>(stored);
        ch.Conv = 1.0;
        ch.Calib = primaryScale / kCalcSqrt2;
        ch.Length = n;
        ch.Hosei = std::isfinite(src.skew) ? 360.0 * plan.lineHz * src.skew * 1e-6 : 0.0;
        if (!std::isfinite(src.skew))
            notes.push_back(label + ": the skew " + NumberText(src.skew) +
                            " is no number: 0 is taken");
        if (src.a < 0.0)
            notes.push_back(label + ": the multiplier a is negative (" + NumberText(src.a) + "): " +
                            (m.exact
                                 ? "the counts are stored negated, with the step " +
                                       NumberText(m.scale) + " " + unitText
                                 : std::string("the values are requantized with a positive step")));
        if (ch.Hosei != 0.0)
            notes.push_back(label + ": the skew of " + NumberText(src.skew) +
                            " us is its phase correction, " + NumberText(ch.Hosei) + " degrees");
        if (m.missing > 0)
            notes.push_back(label + Printf(": %lld missing values are stored as 0",
                                           static_cast<long long>(m.missing)));
        if (!m.exact)
            notes.push_back(label + ": requantized to 16 bits, step " + NumberText(m.scale) +
                            " " + unitText + ", largest error " + NumberText(m.maxError) + " " +
                            unitText);
    }
}

// Digital channels: names and circuits, then the values that the pass over the rows did not
// write.
void StoreDigitalChannels(Load& L, RecordStore& s, bool rowsTaken) {
    const Config& cfg = L.cfg;
    const std::vector<int>& digital = L.digital;
    const std::string& codePage = L.codePage;
    std::vector<std::string>& notes = L.notes;
    const int32_t n = static_cast<int32_t>(L.plan.n);
    const int32_t words = (n + 15) / 16;
    for (size_t i = 0; i < digital.size(); ++i) {
        const int k = digital[i];
        const DigitalChannel& src = cfg.digital[static_cast<size_t>(k)];
        const int c = kAnalogChannels + static_cast<int>(i);
        OscChannelRecord& ch = s.Channels[c];
        const std::string name = DecodeText(src.name, codePage);
        if (!StoreText(ch.Name, sizeof ch.Name, name)) {
            notes.push_back(Printf("digital %d '", src.number) + name +
                            "': the name is cut or changed in the store");
            L.changedText = true;
        }
        StoreText(ch.Element, sizeof ch.Element, DecodeText(src.circuit, codePage));
        ch.Length = n;
        ch.Conv = 1.0;
        NoteChannelBufferWritten(c, words);
    }
    StoreDigitalValues(L.r, L.plan, digital, rowsTaken, s);
}

// Whether stored analog channel c carries an AC signal: a phase channel with a scale, one of
// whose cycles (taken one after the other) lies above the noise floor.
bool CarriesAcSignal(const RecordStore& s, int c) {
    const OscChannelRecord& ch = s.Channels[c];
    const double conv = LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Conv));
    const int32_t n = s.SamplesPerCycle;
    if (!IsPhaseUsableChannel(ch) || !(conv > 0.0) || n < 1) return false;
    const int32_t start = std::clamp(s.StartIndex[c], 0, kMaxSamples);
    const int32_t length = std::min({s.CommonLength, ch.Length, kMaxSamples - start});
    const int16_t* wave = s.Analog[c] + start;
    for (int32_t last = n - 1; last < length; last += n)
        if (CalcWindowHoldsSignalAtRms(wave + last, n, CalcRms(wave + last, n, 1.0))) return true;
    return false;
}

// The reference of the phase angles (the Phase window's channel and the plug-ins' slot in the
// selected sets): the voltage of phase A of the first complete three-phase voltage set that
// carries an AC signal, else the first channel that carries one; the note says which. Where no
// channel carries one, the first channel stays the reference.
void ChooseReference(Load& L, RecordStore& s) {
    ViewerState& d = s.Disp;
    const auto label = [&](int c) {
        const AnalogChannel& src = L.cfg.analog[static_cast<size_t>(L.analog[static_cast<size_t>(c)])];
        return Printf("channel %d (analog %d '", c + 1, src.number) +
               DecodeText(src.name, L.codePage) + "')";
    };
    int chosen = -1;
    const char* why = "";
    for (int set = 0; set < kPhaseSets && chosen < 0; ++set) {
        const int32_t* sou = d.SouDat[set];
        if (sou[kSouVa] < 0 || sou[kSouVb] < 0 || sou[kSouVc] < 0) continue;
        if (sou[kSouVa] < kAnalogChannels && CarriesAcSignal(s, sou[kSouVa])) {
            chosen = sou[kSouVa];
            why = "the first voltage of a complete three-phase set";
        }
    }
    for (int c = 0; c < static_cast<int>(L.analog.size()) && chosen < 0; ++c) {
        if (CarriesAcSignal(s, c)) {
            chosen = c;
            why = "the first channel that carries an AC signal";
        }
    }
    if (chosen < 0) {
        d.Kijun_ch = 0;
        d.Kijun_ch2 = 0;
        if (!L.analog.empty())
            L.notes.push_back("no channel carries an AC signal: the reference for phase angles is " +
                              label(0));
        return;
    }
    d.Kijun_ch = chosen;
    // Its slot in the selected sets (Va Vb Vc V0 of the voltage set, Ia Ib Ic I0 of the current
    // set), else the first slot whose channel carries an AC signal.
    int slot = -1;
    const auto slotChannel = [&](int k) {
        const int32_t set = d.SouIndex[k < 4 ? 0 : 1];
        if (set < 0 || set >= kPhaseSets) return -1;
        const int32_t c = d.SouDat[set][k < 4 ? kSouVa + k : kSouIa + (k - 4)];
        return c >= 0 && c < kAnalogChannels ? static_cast<int>(c) : -1;
    };
    for (int k = 0; k < 8 && slot < 0; ++k)
        if (slotChannel(k) == chosen) slot = k;
    for (int k = 0; k < 8 && slot < 0; ++k)
        if (slotChannel(k) >= 0 && CarriesAcSignal(s, slotChannel(k))) slot = k;
    d.Kijun_ch2 = slot < 0 ? 0 : slot;
    L.notes.push_back(std::string(kReferenceNote) + label(chosen) + ", " + why);
}

// The import information kept with the record in the store.
void KeepImportInfo(Load& L) {
    const Config& cfg = L.cfg;
    ImportInfo& info = CurrentImport();
    info = ImportInfo{};
    info.fromComtrade = true;
    info.notes = std::move(L.notes);
    info.startStamp = cfg.start.text;
    info.triggerStamp = cfg.trigger.text;
    info.timeCode = cfg.timeCode;
    info.localCode = cfg.localCode;
    info.tmqCode = cfg.tmqCode;
    info.leapSecond = cfg.leapSecond;
    info.revision = cfg.revision;
    info.reference = Store().Disp.Kijun_ch;
    info.referenceSlot = Store().Disp.Kijun_ch2;
    info.header = DecodeText(L.r.header, GuessCodePage(L.r.header));
    info.information = DecodeText(L.r.information, GuessCodePage(L.r.information));
    const OscFileHeader& h = Store().Header;
    info.startNanoseconds = L.startNs;
    std::memcpy(info.startDate, h.Date, sizeof info.startDate);
    info.startRate = h.Sample;
}

}  // namespace
}  // namespace mapping

using namespace mapping;

ImportInfo& CurrentImport() {
    static ImportInfo info;
    static const int registered = RegisterPerRecordClear([] { info = ImportInfo{}; });
    (void)registered;
    return info;
}

int64_t StartFractionNanoseconds(const RecordStore& s) {
    const ImportInfo& info = CurrentImport();
    if (!info.fromComtrade || s.Header.Sample != info.startRate ||
        std::memcmp(s.Header.Date, info.startDate, sizeof info.startDate) != 0)
        return 0;
    return info.startNanoseconds;
}

bool MapIntoStore(const Record& r, const Selection& selIn, std::string& error) {
    CurrentImport();  // its clear is registered before the load clears the previous record's
    Load L(r);
    if (r.data.Rows() <= 0) {
        error = "the data file holds no samples";
        return false;
    }
    if (L.cfg.analog.empty() && L.cfg.digital.empty()) {
        error = "the record has no channels";
        return false;
    }
    L.analog = CleanSelection(selIn.analog, L.cfg.analog.size(), kAnalogChannels);
    L.digital = CleanSelection(selIn.digital, L.cfg.digital.size(), kDigitalChannels);
    L.codePage = selIn.codePage.empty() ? GuessCodePage(r.cfgBytes) : selIn.codePage;
    L.classes = ClassesOf(r, L.codePage);
    // Channels whose values the store cannot hold are left out; a record left with no channel is
    // refused.
    std::string refusal;
    L.analog = StorableChannels(L, refusal);
    if (L.analog.empty() && L.digital.empty() && !refusal.empty()) {
        error = refusal;
        return false;
    }

    // The plan, its notes right after the reader's. Rows held in place that the plan loads as
    // they are, whatever their stamps, are read first in one pass that takes the stamps too;
    // otherwise the plan reads the stamps, and then the one pass takes the rows it loads.
    Plan& plan = L.plan;
    std::vector<std::string> planNotes;
    Data::InPlaceRows inPlace;
    const bool rowsFirst = LoadsEveryRow(r) && r.data.RowsInPlace(0, r.data.Rows(), inPlace);
    auto makePlan = [&](const int64_t* stamps) {
        StampTimes times(r, stamps);
        if (!PlanRows(r, times, plan, error, planNotes) || !PlanRate(r, plan, error, planNotes))
            return false;
        PlanWindow(plan, planNotes);
        if (plan.n <= 0) {
            error = "no samples are left to load";
            return false;
        }
        return true;
    };
    if (rowsFirst) {
        plan.r1 = plan.outRows = plan.n = r.data.Rows();
    } else if (!makePlan(nullptr)) {
        return false;
    }
    NoteLeftOutChannels(L);

    // Everything that could refuse the record is behind; the store changes from here on.
    NoteRecordLengths();
    RecordStore& s = Store();
    const int32_t n = static_cast<int32_t>(plan.n);
    ClearBuffers(L);
    L.copies = CountCopies(L);
    const bool rowsTaken =
        !plan.resample && (rowsFirst || r.data.RowsInPlace(plan.r0 + plan.w0, n, inPlace));
    if (rowsFirst) {
        // Every row's stamp is written: the table is left as allocated.
        const std::unique_ptr<int64_t[]> stamps(new int64_t[static_cast<size_t>(n)]);
        TakeRows(r.data, inPlace, n, L.analog, L.copies, L.digital, s, stamps.get());
        // Nothing is refused past LoadsEveryRow: the plan is the one it foresaw, with the trigger.
        if (!makePlan(stamps.get())) return false;
    } else if (rowsTaken) {
        TakeRows(r.data, inPlace, n, L.analog, L.copies, L.digital, s, nullptr);
    }
    L.notes.insert(L.notes.begin() + static_cast<std::ptrdiff_t>(r.notes.size()),
                   planNotes.begin(), planNotes.end());

    StoreHeader(L, s);
    ResetChannels(s);
    StoreAnalogChannels(L, s);
    NotePhasesFromNames(L, s);
    StoreDigitalChannels(L, s, rowsTaken);
    if (L.changedText)
        L.notes.push_back("names are stored in code page 932; their full texts are above");

    s.SamplingFrequency = plan.storedRate;
    s.SamplesPerCycle = plan.spc;
    FinishRecordFromText();
    // The recorder's own instant: cursor 1 waits at the trigger until a search finds the fault.
    if (const int32_t p = TriggerCursorPosition(s); p >= 0) s.Disp.NewLine[1] = p;
    ChooseReference(L, s);
    KeepImportInfo(L);
    KeepFullTexts(r, Selection{L.analog, L.digital, L.codePage},
                  plan.r0Seconds + static_cast<double>(plan.w0) / plan.storedRate,
                  CurrentImport());
    return true;
}

}  // namespace comtrade
