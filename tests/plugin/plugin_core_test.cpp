// The bounded host view and the value rules every result window shares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/LangText.h"
#include "plugin/HostView.h"
#include "plugin/ValueRules.h"
#include "tests/plugin/SineRecord.h"

namespace {

// Fixture that builds its own filled sine record and host table; rec is declared before host, so
// the HostView constructor receives the address of a table that is already filled.
class View : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    plugin::HostView host{&rec.data};
};

// The window of channel c at p is read only inside every bound.
TEST_F(View, WindowBounds) {
    // One case: channel, cursor position, that channel's StartIndex, SamplesPerCycle,
    // CommonLength, and whether Window should give a pointer.
    struct Case {
        int c;
        int32_t p;
        int32_t start;
        int32_t n;
        int32_t common;
        bool readable;
    };
    // Read together, the cases accept p from one full cycle (64) up to CommonLength - 1, and need
    // start + p below kMaxSamples: start kMaxSamples - 101 plus p 100 is index kMaxSamples - 1,
    // and one more start is refused.
    const Case cases[] = {
        {0, 64, 0, 64, 3200, true},     // first full cycle
        {0, 63, 0, 64, 3200, false},    // one sample short
        {0, 3199, 0, 64, 3200, true},   // last sample of the axis
        {0, 3200, 0, 64, 3200, false},  // past the axis
        {15, 100, 0, 64, 3200, true},
        {16, 100, 0, 64, 3200, false},  // not an analog channel
        {-1, 100, 0, 64, 3200, false},
        {3, 100, kMaxSamples - 101, 64, 3200, true},   // ends on the buffer's last sample
        {3, 100, kMaxSamples - 100, 64, 3200, false},  // one past it
        {3, 100, -1, 64, 3200, false},
        {3, 100, 0, 0, 3200, false},  // no samples per cycle
        {3, 100, 0, -64, 3200, false},
        {3, kMaxSamples + 5, 0, 64, 1 << 30, false},         // a common length past the buffers
        {3, 2000000000, 2000000000, 64, 2100000000, false},  // no overflow on the sum
    };
    for (const Case& c : cases) {
        // Refilled for every case so a StartIndex, SamplesPerCycle or CommonLength set by the
        // previous case cannot carry over.
        testrec::FillSineRecord(st());
        if (c.c >= 0 && c.c < kStoredChannels) st().StartIndex[c.c] = c.start;
        st().SamplesPerCycle = c.n;
        st().CommonLength = c.common;
        const int16_t* w = host.Window(c.c, c.p);
        EXPECT_EQ(w != nullptr, c.readable) << "c " << c.c << " p " << c.p << " start " << c.start;
        // Pointer equality shows Window hands back the stored samples at start + p, not a copy.
        if (w) EXPECT_EQ(w, st().Analog[c.c] + c.start + c.p);
    }
}

// After the fill, SouDat[0][e] is e for the first eight entries and every SouIndex is 0, so
// SetChannel(set, entry) gives entry; a SouIndex past the table, an entry holding 16 or -1, or set
// 3 each give -1.
TEST_F(View, RestoredIndexesAreChecked) {
    EXPECT_EQ(host.SetChannel(0, 1), 1);
    EXPECT_EQ(host.SetChannel(1, 4), 4);
    st().Disp.SouIndex[1] = 10;
    EXPECT_EQ(host.SetChannel(1, 4), -1);
    st().Disp.SouDat[0][2] = 16;
    EXPECT_EQ(host.SetChannel(0, 2), -1);
    EXPECT_EQ(host.SetChannel(0, 12), -1);
    EXPECT_EQ(host.SetChannel(3, 0), -1);

    // Active 9 is refused while 8 is accepted; NewLine[8] is 0 from the fill, so ActivePos still
    // succeeds.
    st().Disp.Active = 9;
    int32_t p = 0;
    EXPECT_EQ(host.ActiveCursor(), -1);
    EXPECT_FALSE(host.ActivePos(p));
    st().Disp.Active = 8;
    EXPECT_TRUE(host.ActivePos(p));

    // ReferenceSlot takes Kijun_ch2 only from 0 to 7, and ReferenceChannel refuses a Kijun_ch of
    // 16.
    for (int v : {-1, 8, 100}) {
        st().Disp.Kijun_ch2 = v;
        EXPECT_EQ(host.ReferenceSlot(), -1);
    }
    st().Disp.Kijun_ch2 = 7;
    EXPECT_EQ(host.ReferenceSlot(), 7);
    st().Disp.Kijun_ch = 16;
    EXPECT_EQ(host.ReferenceChannel(), -1);

    for (int v : {0, 1, 2}) {
        st().Setting.Flag_SouName = v;
        EXPECT_EQ(host.LabelScheme(), v);
    }
    // An out-of-range Flag_SouName falls back to scheme 0 instead of being refused.
    for (int v : {-1, 3, 255}) {
        st().Setting.Flag_SouName = v;
        EXPECT_EQ(host.LabelScheme(), 0);
    }
    EXPECT_EQ(host.Channel(48), nullptr);
    EXPECT_EQ(host.Channel(47), &st().Channels[47]);
}

TEST(ValueRules, AngleConvention) {
    struct Case {
        double lag;
        int mode;
        double shown;
    };
    // Mode 1 shows the lag unchanged; mode 0 shows 360 minus it, wrapped, so 30 shows 330, 359
    // shows 1, and both 0 and 360 show 0.
    const Case cases[] = {{0.0, 0, 0.0},   {0.0, 1, 0.0},    {30.0, 0, 330.0},
                          {30.0, 1, 30.0}, {360.0, 0, 0.0},  {1e-6, 0, 360.0 - 1e-6},
                          {359.0, 0, 1.0}, {120.0, 1, 120.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(plugin::DisplayAngle(c.lag, c.mode), c.shown) << c.lag << " " << c.mode;
    EXPECT_STREQ(plugin::AngleCaption(1, 0), "Lead angle");
    EXPECT_STREQ(plugin::AngleCaption(1, 1), "Lag angle ");
    EXPECT_STREQ(plugin::RatioCaption(1, 0), "(Primary)  ");
    EXPECT_STREQ(plugin::RatioCaption(1, 2), "(2ndary:RY)");
    EXPECT_STREQ(plugin::RatioCaption(1, 7), "(Primary)  ");
}

TEST(ValueRules, ChannelScale) {
    OscChannelRecord ch;
    std::memset(&ch, 0, sizeof ch);
    StoreF64(reinterpret_cast<char*>(&ch) + offsetof(OscChannelRecord, Calib), 2.0);
    StoreF64(reinterpret_cast<char*>(&ch) + offsetof(OscChannelRecord, Conv), 4.0);
    ch.RatioOsc = 10;
    ch.RatioRy = 0;  // counts as 1
    ch.Unit = 128;   // kV: factor 1000
    EXPECT_NEAR(plugin::ChannelScale(ch, 0), 2.0 * 1.41421356237 * 1000 / 4.0, 1e-9);
    EXPECT_NEAR(plugin::ChannelScale(ch, 1), 2.0 * 1.41421356237 * 1000 / 4.0 / 10, 1e-9);
    EXPECT_NEAR(plugin::ChannelScale(ch, 2), 2.0 * 1.41421356237 * 1000 / 4.0, 1e-9);
    EXPECT_TRUE(plugin::ChannelUsable(ch));
    StoreF64(reinterpret_cast<char*>(&ch) + offsetof(OscChannelRecord, Conv), 0.0);
    EXPECT_FALSE(plugin::ChannelUsable(ch));
}

TEST(ValueRules, MenuTextFitsTheNameBuffer) {
    char buf[kPluginNameSize];
    // Pre-filled with 0x55 so any byte CopyMenuText leaves untouched shows up in the zero check
    // below.
    std::memset(buf, 0x55, sizeof buf);
    plugin::CopyMenuText(buf, "&Impedance,FL");
    EXPECT_STREQ(buf, "&Impedance,FL");
    for (int i = 13; i < kPluginNameSize; ++i) EXPECT_EQ(buf[i], 0);

    // A 40-character text is cut to 31 bytes, leaving room for the terminator.
    plugin::CopyMenuText(buf, std::string(40, 'x'));
    EXPECT_EQ(std::strlen(buf), 31u);
    // A double-byte character that would straddle the limit is left out whole.
    std::string jp(30, 'a');
    jp += "\x8E\xC0";  // one CP932 character at bytes 30-31
    // 30 single bytes plus a two-byte character need 32 bytes, one past the 31 allowed, so the
    // whole character is dropped; after 29 bytes it ends exactly at 31 and is kept.
    plugin::CopyMenuText(buf, jp);
    EXPECT_EQ(std::string(buf), std::string(30, 'a'));
    std::string jp2(29, 'a');
    jp2 += "\x8E\xC0";
    plugin::CopyMenuText(buf, jp2);
    EXPECT_EQ(std::string(buf), jp2);
}

TEST(ValueRules, PhaseLabels) {
    EXPECT_STREQ(plugin::PhaseLabel(1, 0, 0), "Va ");
    EXPECT_STREQ(plugin::PhaseLabel(1, 2, 0), "Vb ");
    EXPECT_STREQ(plugin::PhaseLabel(1, 1, 12), "Irs");
    EXPECT_STREQ(plugin::PhaseLabel(1, 2, 14), "Irb");
    EXPECT_STREQ(plugin::PhaseLabel(1, 9, 1), "Vb ");  // unknown scheme: scheme 0
    EXPECT_EQ(plugin::PhaseLabelTextId(0, 7), 84);
}

}  // namespace
