// A generated recorder record converted as the converter converts it (its bytes decoded and the
// waveform data file built from them, in memory) and loaded into the store, with one
// line-constant record for the sets it selects, and the fault locator's rows read back.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Plg_Ohm/OhmLines.h"
#include "RecImport/Convert.h"
#include "RecImport/RecorderFile.h"
#include "common/MessageSink.h"
#include "plugin/HostDataFill.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/Plg_SeqComp/PictureRows.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace ohmtest {

class ConvertedRecord {
public:
    // The record of `spec` through the recorder file's bytes and the converter; the line's
    // constants per km for the CT and PT sets the record selects.
    ConvertedRecord(const recgen::RecorderSpec& spec, float r0, float x0, float r1, float x1) {
        const std::vector<uint8_t> src = recgen::BuildRecorderFile(spec);
        recimport::RecorderFile file;
        ok = recimport::DecodeRecorderFile(src, file) == recimport::DecodeResult::Ok;
        if (ok) {
            const std::vector<uint8_t> osc = recimport::BuildWaveformFile(file, {}, {});
            SilentSink sink;
            ok = OscFileReader(sink).Load(osc.data(), osc.size());
        }
        RecordStore& st = Store();
        line.ctSet = static_cast<uint16_t>(st.Disp.SouIndex[1] + 1);
        line.ptSet = static_cast<uint16_t>(st.Disp.SouIndex[0] + 1);
        line.r0 = r0;
        line.x0 = x0;
        line.r1 = r1;
        line.x1 = x1;
        SetLine(line);
        st.Setting.Flag_FL2 = 1;
        st.Disp.Active = 1;
        plugin::FillHostDataFrom(st, data_, &table_);
    }
    ConvertedRecord(const ConvertedRecord&) = delete;
    ConvertedRecord& operator=(const ConvertedRecord&) = delete;
    void SetLine(const LineConstRecord& r) {
        bytes_.assign(kLineConstRecordSize, 0);
        EncodeLineConstRecord(r, bytes_.data());
        table_ = bytes_.data();
        Store().Setting.LineConstCount = 1;
    }
    plugin::HostView Host() const { return plugin::HostView(&data_); }
    void Cursor(int32_t p) { Store().Disp.NewLine[1] = p; }
    pic::Picture Picture(ohm::ReadingMode mode) { return ohm::BuildPicture(Host(), {}, 488, mode); }
    std::string Row(ohm::ReadingMode mode, int y) { return rows::TextAt(Picture(mode), 8, y); }
    // The distance row of earth loop j (x 8) or phase-to-phase loop j (x 170).
    std::string Loop(ohm::ReadingMode mode, ohm::LoopKind kind, int j) {
        return rows::TextAt(Picture(mode), kind == ohm::LoopKind::Earth ? 8 : 170, 290 + 20 * j);
    }
    std::string Note(ohm::ReadingMode mode) { return Row(mode, ohm::kReadingNoteY); }

    bool ok = false;
    LineConstRecord line;

private:
    std::vector<uint8_t> bytes_;
    uint8_t* table_ = nullptr;
    DlgHostData data_{};
};

// The km of a distance row ("a phase :  12.00km"); NaN for dashes or another text.
inline double Km(const std::string& row) {
    const size_t colon = row.find(':');
    if (colon == std::string::npos || row.find("km", colon) == std::string::npos ||
        row.find("---", colon) != std::string::npos)
        return std::nan("");
    return std::atof(row.c_str() + colon + 1);
}

}  // namespace ohmtest
