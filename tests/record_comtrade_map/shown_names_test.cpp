// The record's names as people read them: a COMTRADE record's station, device, channels and
// circuits in full while the store's fields hold what the load put there, whatever code page 932
// makes of them; a rename, or a load of another record, gives the fields' own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/MessageSink.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "plugin/HostDataFill.h"
#include "plugin/HostView.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"
#include "record/ShownNames.h"
#include "tests/support/ForeignNames.h"
#include "tests/support/ScratchDir.h"

using testsupport::ForeignNames;

namespace {

void Load(const ForeignNames& r) {
    const std::string path =
        testsupport::WriteForeignRecord(r, testsupport::FreshDir(std::string("shown_") + r.tag));
    CollectingSink sink;
    ASSERT_TRUE(comtrade::LoadComtrade(path, sink, nullptr))
        << (sink.shown.empty() ? "" : sink.shown[0]);
    ASSERT_EQ(comtrade::CurrentImport().selection.codePage.rfind(
                  std::string(r.codePage) == "ISO-8859-1" ? "CP1252" : r.codePage, 0),
              0u)
        << comtrade::CurrentImport().selection.codePage;
}

// The store's channel that holds the record's analog channel i (the mapping orders voltages
// before currents, as the record does) and digital channel k.
int Analog(int i) { return i; }
int Digital(int k) { return kAnalogChannels + k; }

}  // namespace

// Each record's names come back whole, where the store's CP932 fields hold them cut or with '?'.
TEST(ShownNames, AComtradeRecordsNamesInFull) {
    for (const ForeignNames& r : testsupport::ForeignNameRecords()) {
        SCOPED_TRACE(r.tag);
        Load(r);
        EXPECT_EQ(names::StationName(), r.station);
        EXPECT_EQ(names::DeviceName(), r.device);
        int unkept = names::Cp932Spells(r.station) ? 0 : 1;
        unkept += names::Cp932Spells(r.device) ? 0 : 1;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(names::ChannelName(Analog(i)), r.analog[i]);
            EXPECT_EQ(names::CircuitName(Analog(i)), r.circuit);
            unkept += (names::Cp932Spells(r.analog[i]) ? 0 : 1) +
                      (names::Cp932Spells(r.circuit) ? 0 : 1);
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(names::ChannelName(Digital(k)), r.digital[k]);
            unkept += (names::Cp932Spells(r.digital[k]) ? 0 : 1) +
                      (names::Cp932Spells(r.circuit) ? 0 : 1);
        }
        // What the store holds is not the name: cut at 32 bytes, or '?' for what CP932 lacks.
        const std::string stored = platform::Cp932ToUtf8(platform::FixedStr(Store().Channels[0].Name));
        EXPECT_NE(stored, r.analog[0]);
        // The set named after its first voltage channel is named so in full.
        const ViewerState& d = Store().Disp;
        ASSERT_GE(d.SouIndex[0], 0);
        EXPECT_EQ(names::SetName(d.SouNameV[d.SouIndex[0]], kSetNameSize, d.SouDat[d.SouIndex[0]],
                                 kSouDatEntries),
                  r.analog[0]);
        EXPECT_EQ(names::NamesCp932CannotKeep(), unkept);
        // The computed channels have no kept names: theirs are the store's.
        EXPECT_EQ(names::ChannelName(kStoredChannels),
                  platform::Cp932ToUtf8(platform::FixedStr(Store().Channels[kStoredChannels].Name)));
        EXPECT_EQ(names::ChannelName(-1), "");
        EXPECT_EQ(names::ChannelName(kAllChannels), "");
    }
    EXPECT_EQ(names::UnkeptNamesMessage(3),
              "3 names hold characters a waveform data file cannot keep: they are saved with '?'");
    EXPECT_EQ(names::UnkeptNamesMessage(0), "");
}

// A name changed since the load (its field's bytes are others) is shown as it now is; the
// others keep their full texts. A load of another record forgets them all.
TEST(ShownNames, ARenameWinsAndAnotherRecordForgets) {
    const ForeignNames& r = testsupport::ForeignNameRecords()[0];
    Load(r);
    RecordStore& st = Store();
    platform::FixedStrCopy(st.Channels[0].Name, platform::Utf8ToCp932("母線電圧"));
    platform::FixedStrCopy(st.Header.SSName, platform::Utf8ToCp932("東京変電所"));
    EXPECT_EQ(names::ChannelName(0), "母線電圧");
    EXPECT_EQ(names::StationName(), "東京変電所");
    EXPECT_EQ(names::ChannelName(1), r.analog[1]);
    EXPECT_EQ(names::CircuitName(0), r.circuit);
    EXPECT_EQ(names::DeviceName(), r.device);
    // A copy being edited: its bytes decide, the store's do not.
    OscChannelRecord copy = st.Channels[1];
    EXPECT_EQ(names::Shown(names::Field::Channel, 1, copy.Name, sizeof copy.Name), r.analog[1]);
    platform::FixedStrCopy(copy.Name, "Ub");
    EXPECT_EQ(names::Shown(names::Field::Channel, 1, copy.Name, sizeof copy.Name), "Ub");

    ResetRecordForNewDocument();
    platform::FixedStrCopy(st.Channels[1].Name, platform::FixedStr(copy.Name));
    EXPECT_EQ(names::ChannelName(1), "Ub");
    EXPECT_EQ(names::NamesCp932CannotKeep(), 0);
}

// A window reads the names through its host view: with the record layer's answers it shows them
// in full; a host that answers nothing gives the table's fields as they stand.
TEST(ShownNames, TheHostViewAsksItsNameSource) {
    const ForeignNames& r = testsupport::ForeignNameRecords()[0];
    Load(r);
    struct RecordNames : plugin::NameSource {
        std::optional<std::string> Name(names::Field f, int c) const override {
            if (f == names::Field::Station) return names::StationName();
            if (f == names::Field::Device) return names::DeviceName();
            return f == names::Field::Channel ? names::ChannelName(c) : names::CircuitName(c);
        }
    } source;
    struct Silent : plugin::NameSource {
        std::optional<std::string> Name(names::Field, int) const override { return std::nullopt; }
    } silent;
    DlgHostData data{};
    plugin::FillHostDataFrom(Store(), data, nullptr);
    const plugin::HostView answered(&data, &source), unanswered(&data, &silent);
    EXPECT_EQ(answered.ChannelName(2), r.analog[2]);
    EXPECT_EQ(answered.CircuitName(kAnalogChannels + 1), r.circuit);
    EXPECT_EQ(answered.StationName(), r.station);
    EXPECT_EQ(answered.DeviceName(), r.device);
    EXPECT_EQ(answered.ChannelName(kStoredChannels + 8), "");
    const std::string field = platform::Cp932ToUtf8(platform::FixedStr(Store().Channels[2].Name));
    EXPECT_EQ(unanswered.ChannelName(2), field);
    EXPECT_EQ(plugin::HostView(&data).ChannelName(2), field);
    EXPECT_EQ(plugin::HostView().StationName(), "");
}
