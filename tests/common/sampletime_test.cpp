#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cmath>
#include <string>
#include <vector>

#include "common/TimeText.h"

namespace {

OscFileHeader Header(const uint8_t* date, int32_t sample, int32_t dataSample, uint8_t preTime) {
    OscFileHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.Date, date, 7);
    h.Sample = sample;
    h.DataSample = dataSample;
    h.PreTime = preTime;
    return h;
}

const uint8_t kAug24[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46};  // 2016/08/24 10:09:46
const uint8_t kNewYear[7] = {0x20, 0x17, 0x01, 0x01, 0x00, 0x00, 0x00};
const uint8_t kFeb28_2016[7] = {0x20, 0x16, 0x02, 0x28, 0x23, 0x59, 0x59};
const uint8_t kFeb28_2015[7] = {0x20, 0x15, 0x02, 0x28, 0x23, 0x59, 0x59};
const uint8_t kFeb28_2000[7] = {0x20, 0x00, 0x02, 0x28, 0x23, 0x59, 0x59};
const uint8_t kFeb28_1900[7] = {0x19, 0x00, 0x02, 0x28, 0x23, 0x59, 0x59};

}  // namespace

TEST(SampleTime, HeaderTimeAloneIgnoresOffsetAndTrigger) {
    // The text must not depend on the machine's time zone.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    for (const char* tz : {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
        setenv("TZ", tz, 1);
        tzset();
        for (double offset : {0.0, 12.5, -3.0, 1e9}) {
            for (int32_t dataSample : {0, 2500, -7}) {
                const OscFileHeader h = Header(kAug24, 5000, dataSample, 3);
                EXPECT_EQ(FormatSampleTime(h, offset, kNoPreTrigger | kNoFraction),
                          "2016/08/24 10:09:46")
                    << tz << " " << offset << " " << dataSample;
            }
        }
    }
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(SampleTime, Cases) {
    struct Case {
        const uint8_t* date;
        int32_t sample, dataSample;
        uint8_t preTime;
        double offset;
        unsigned flags;
        const char* text;
    } cases[] = {
        // trigger 0.5 s + offset 1.25 s - pre-trigger 0.5 s = 1.25 s after the header time
        {kAug24, 4000, 2000, 5, 1.25, 0, "2016/08/24 10:09:47.2500"},
        {kAug24, 4000, 2000, 5, 1.25, kNoFraction, "2016/08/24 10:09:47"},
        {kAug24, 4000, 2000, 5, 1.25, kDateHyphens, "2016-08-24 10:09:47.2500"},
        {kAug24, 4000, 2000, 5, 1.25, kTimeOnly, "10:09:47.2500"},
        // a negative time borrows whole seconds: -1.25 s is two seconds back plus 0.75
        {kAug24, 4000, 0, 10, -0.25, 0, "2016/08/24 10:09:44.7500"},
        {kNewYear, 4000, 0, 0, -0.25, kEvenWithoutPreTime, "2016/12/31 23:59:59.7500"},
        // without a pre-trigger time there is nothing to show unless asked
        {kAug24, 4000, 2000, 0, 1.25, 0, ""},
        {kAug24, 4000, 2000, 0, 1.25, kEvenWithoutPreTime, "2016/08/24 10:09:47.7500"},
        // offset in samples: (500 + 250) / 1000 - 0.5 = 0.25 s
        {kAug24, 1000, 500, 5, 250.0, kOffsetInSamples, "2016/08/24 10:09:46.2500"},
        // no pre-trigger correction: the trigger position only gives the fraction
        {kAug24, 4000, 1000, 0, 99.0, kNoPreTrigger, "2016/08/24 10:09:46.2500"},
        // sampling frequency 0: only the offset and the pre-trigger time move the time
        {kAug24, 0, 2000, 5, 2.0, 0, "2016/08/24 10:09:47.5000"},
        // offsets are clamped to a million seconds (11 days 13:46:40); ticks exceed 32 bits
        {kAug24, 4000, 0, 0, 1e6, kEvenWithoutPreTime, "2016/09/04 23:56:26.0000"},
        {kAug24, 4000, 0, 0, 5e6, kEvenWithoutPreTime, "2016/09/04 23:56:26.0000"},
        {kAug24, 4000, 0, 0, -5e6, kEvenWithoutPreTime | kNoFraction, "2016/08/12 20:23:06"},
        // leap days, including the century rules
        {kFeb28_2016, 1, 0, 0, 1.0, kEvenWithoutPreTime | kNoFraction, "2016/02/29 00:00:00"},
        {kFeb28_2015, 1, 0, 0, 1.0, kEvenWithoutPreTime | kNoFraction, "2015/03/01 00:00:00"},
        {kFeb28_2000, 1, 0, 0, 86400.0, kEvenWithoutPreTime | kNoFraction, "2000/02/29 23:59:59"},
        {kFeb28_1900, 1, 0, 0, 86400.0, kEvenWithoutPreTime | kNoFraction, "1900/03/01 23:59:59"},
    };
    for (const Case& c : cases) {
        const OscFileHeader h = Header(c.date, c.sample, c.dataSample, c.preTime);
        EXPECT_EQ(FormatSampleTime(h, c.offset, c.flags), c.text)
            << c.sample << " " << c.dataSample << " " << int(c.preTime) << " " << c.offset << " "
            << c.flags;
    }
}

TEST(SampleTime, HugeTriggerPositionDoesNotHang) {
    const OscFileHeader h = Header(kAug24, 1, INT32_MIN, 5);
    const std::string t = FormatSampleTime(h, -1e6, kNoFraction);
    EXPECT_FALSE(t.empty());
}

// A time that is a whole sample maps to that sample, never to the one before: the product
// t x fs / 1000 of a sample's own time often lands a hair below the whole number. Times between
// two samples keep the earlier one. Rates of the usual recorders and an odd one, every sample of
// a few cycles and both ends of a full record.
TEST(SampleTime, TimeOfEverySampleMapsBackToIt) {
    for (double fs : {1920.0, 3200.0, 3840.0, 4800.0, 6400.0, 2999.0}) {
        std::vector<int64_t> samples;
        for (int64_t p = 0; p < 4 * 128; ++p) samples.push_back(p);
        for (int64_t p = kMaxSamples - 200; p < kMaxSamples; ++p) samples.push_back(p);
        for (int64_t p : samples) {
            const double ms = static_cast<double>(p) * 1000.0 / fs;
            ASSERT_EQ(SampleAtTime(ms, fs), p) << fs << " Hz, sample " << p;
            const double step = 1000.0 / fs;
            ASSERT_EQ(SampleAtTime(ms + step / 2, fs), p) << fs << " Hz, sample " << p;
            ASSERT_EQ(SampleAtTime(ms + step * 0.999, fs), p) << fs << " Hz, sample " << p;
            ASSERT_EQ(WholeSamples(static_cast<double>(p) * 0.3 / 0.3), p) << p;
        }
    }
    struct Case {
        double ms, fs;
        int64_t sample;
    };
    const Case cases[] = {
        {0.0, 3840.0, 0},  {-0.1, 3840.0, 0},     {-1.0, 3840.0, -3}, {1.0, 0.0, 0},
        {NAN, 3840.0, 0},  {INFINITY, 3840.0, 0}, {356.25, 3840.0, 1368},
    };
    for (const Case& c : cases) EXPECT_EQ(SampleAtTime(c.ms, c.fs), c.sample) << c.ms << " " << c.fs;
}
