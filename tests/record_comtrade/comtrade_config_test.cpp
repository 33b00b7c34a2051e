// The configuration reader: every revision and what real files do to it, one line per quirk,
// and the refusals, each naming the line, the field and the text found.
#include <functional>

#include "ComtradeFixture.h"

namespace {

using namespace ctfix;
using comtrade::Config;
using comtrade::DataFormat;

// Passes the text's bytes and length to ParseConfig and returns its verdict. The error is filled
// on refusal and the notes on acceptance. Note that ParseConfig takes the error before the notes,
// the other way round from this wrapper.
bool Parse(const std::string& text, Config& c, Notes& notes, std::string& error) {
    return comtrade::ParseConfig(Bytes(text), text.size(), c, error, notes);
}

// A configuration text the reader must accept, with a check run on the parsed Config and its
// notes. The name shows in a failure through SCOPED_TRACE.
struct QuirkCase {
    const char* name;
    std::string text;
    std::function<void(const Config&, const Notes&)> check;
};

// Rewrites each LF as CR LF and copies every other byte, so "a\nb\n" becomes "a\r\nb\r\n".
std::string Crlf(std::string t) {
    std::string out;
    for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Turns each LF into a lone CR in place, so the text keeps its length.
std::string CrOnly(std::string t) {
    for (char& c : t)
        if (c == '\n') c = '\r';
    return t;
}

const std::string k1991 =
    "Station,Device\n3,2A,1D\n1,IA,A,Line1,A,0.5,0.25,10,-32767,32767\n"
    "2,VA,B,Line1,kV,0.01,0,0,-32767,32767\n1,Trip,1\n50\n1\n1000,20\n"
    "01/12/2011,05:55:30.075011\n01/12/2011,05:55:30.078261\nASCII\n";

// Holds the fields shared by Base1999 and k1991, which no quirk case may change. The size ASSERTs
// stop the check before indexing a missing channel. The six-digit fraction .075011 is in
// microseconds, so it must read as 75011000 ns.
void ExpectBase(const Config& c) {
    EXPECT_EQ(c.station, "Station");
    EXPECT_EQ(c.device, "Device");
    ASSERT_EQ(c.analog.size(), 2u);
    ASSERT_EQ(c.digital.size(), 1u);
    EXPECT_EQ(c.analog[0].name, "IA");
    EXPECT_EQ(c.analog[0].phase, "A");
    EXPECT_EQ(c.analog[0].circuit, "Line1");
    EXPECT_EQ(c.analog[0].unit, "A");
    EXPECT_DOUBLE_EQ(c.analog[0].a, 0.5);
    EXPECT_DOUBLE_EQ(c.analog[0].b, 0.25);
    EXPECT_DOUBLE_EQ(c.analog[0].skew, 10);
    EXPECT_DOUBLE_EQ(c.analog[0].min, -32767);
    EXPECT_DOUBLE_EQ(c.analog[0].max, 32767);
    EXPECT_EQ(c.digital[0].name, "Trip");
    EXPECT_DOUBLE_EQ(c.lineFrequency, 50);
    ASSERT_EQ(c.rates.size(), 1u);
    EXPECT_DOUBLE_EQ(c.rates[0].rate, 1000);
    EXPECT_EQ(c.rates[0].endSample, 20);
    EXPECT_EQ(c.declaredSamples, 20);
    EXPECT_TRUE(c.start.valid);
    EXPECT_EQ(c.start.nanoseconds, 75011000);
    EXPECT_TRUE(c.trigger.valid);
    EXPECT_EQ(c.trigger.nanoseconds, 78261000);
}

// Each case is parsed on its own. All must be accepted, and each check names what its quirk must
// give.
TEST(ComtradeConfig, ReadsEveryRevisionAndWhatRealFilesDo) {
    const std::vector<std::string> base = Base1999();
    // Each entry is Base1999 with a few lines edited through Text, apart from k1991 and the short
    // texts written out whole. Line k of the file is edit key k.
    const QuirkCase cases[] = {
        {"1999 as written", Text(base),
         [](const Config& c, const Notes& n) {
             ExpectBase(c);
             EXPECT_EQ(c.revision, 1999);
             // The revision is normalised to a year the reader knows, while revisionText keeps the
             // label exactly as written.
             EXPECT_EQ(c.revisionText, "1999");
             EXPECT_DOUBLE_EQ(c.analog[0].primary, 100);
             EXPECT_DOUBLE_EQ(c.analog[0].secondary, 1);
             EXPECT_EQ(c.analog[0].ps, 'P');
             EXPECT_DOUBLE_EQ(c.analog[1].secondary, 0.11);
             EXPECT_EQ(c.analog[1].ps, 'S');
             EXPECT_EQ(c.start.year, 2011);
             EXPECT_EQ(c.start.month, 1);  // day first
             EXPECT_EQ(c.start.day, 12);
             EXPECT_EQ(c.start.hour, 5);
             EXPECT_EQ(c.start.minute, 55);
             EXPECT_EQ(c.start.second, 30);
             // The text keeps the raw date and time joined by their comma, whatever the parsed
             // fields became.
             EXPECT_EQ(c.start.text, "12/01/2011,05:55:30.075011");
             EXPECT_EQ(c.format, DataFormat::Ascii);
             EXPECT_DOUBLE_EQ(c.timeMult, 1);
             EXPECT_TRUE(n.empty()) << Joined(n);
         }},
        {"label 1997 read as 1999", Text(base, {{1, "Station,Device,1997"}}),
         [](const Config& c, const Notes&) {
             // A 1997 label is read with the 1999 rules, yet revisionText still says "1997".
             EXPECT_EQ(c.revision, 1999);
             EXPECT_EQ(c.revisionText, "1997");
         }},
        {"label 2000 read as 1999", Text(base, {{1, "Station,Device,2000"}}),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.revision, 1999); }},
        {"label 2001 read as 1999", Text(base, {{1, "Station,Device,2001"}}),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.revision, 1999); }},
        {"1991: no revision, short lines, month first", k1991,
         [](const Config& c, const Notes& n) {
             ExpectBase(c);
             EXPECT_EQ(c.revision, 1991);
             EXPECT_EQ(c.revisionText, "");
             // 1991 analog lines end at max, so primary and secondary default to 1 and PS to 'P'.
             EXPECT_DOUBLE_EQ(c.analog[0].primary, 1);
             EXPECT_DOUBLE_EQ(c.analog[0].secondary, 1);
             EXPECT_EQ(c.analog[0].ps, 'P');
             EXPECT_EQ(c.analog[1].phase, "B");
             EXPECT_EQ(c.digital[0].phase, "");
             // In the three-field 1991 digital line "1,Trip,1" the third field is the normal
             // state, not a phase.
             EXPECT_EQ(c.digital[0].normal, 1);
             EXPECT_EQ(c.start.month, 1);
             EXPECT_EQ(c.start.day, 12);
             EXPECT_DOUBLE_EQ(c.timeMult, 1);
             EXPECT_TRUE(n.empty()) << Joined(n);
         }},
        {"2013: time codes, clock quality, nanosecond stamps",
         Text(base, {{1, "Station,Device,2013"},
                     {9, "12/01/2011,05:55:30.075011123"},
                     {13, "-5h30,+1h"},
                     {14, "B,3"}}),
         [](const Config& c, const Notes&) {
             EXPECT_EQ(c.revision, 2013);
             // Nine fraction digits are taken as nanoseconds as they stand: .075011123 gives
             // 75011123, unlike six digits, which are scaled by 1000.
             EXPECT_EQ(c.start.nanoseconds, 75011123);
             EXPECT_EQ(c.timeCode, "-5h30");
             EXPECT_EQ(c.localCode, "+1h");
             EXPECT_EQ(c.tmqCode, "B");
             EXPECT_EQ(c.leapSecond, 3);
         }},
        {"2013 without its last two lines", Text(base, {{1, "Station,Device,2013"}}),
         [](const Config& c, const Notes&) {
             EXPECT_EQ(c.revision, 2013);
             // A 2013 file that stops after timemult is accepted, with empty codes and leap second
             // 0.
             EXPECT_EQ(c.timeCode, "");
             EXPECT_EQ(c.leapSecond, 0);
         }},
        {"fields padded with blanks",
         Text(base, {{2, " 3 , 2A , 1D "},
                     {3, " 1 , IA , A , Line1 , A , 0.5 , 0.25 , 10 , -32767 , 32767 , 100 , 1 , P "},
                     {5, " 1 , Trip ,  , Line1 , 0 "},
                     {8, " 1000 , 20 "}}),
         [](const Config& c, const Notes&) { ExpectBase(c); }},
        {"empty non-critical fields",
         Text(base, {{3, "1,IA,,,A,0.5,,,,,,,"}, {5, "1,Trip,,,"}, {6, ""}}),
         [](const Config& c, const Notes&) {
             EXPECT_EQ(c.analog[0].phase, "");
             EXPECT_DOUBLE_EQ(c.analog[0].b, 0);
             EXPECT_DOUBLE_EQ(c.analog[0].skew, 0);
             EXPECT_DOUBLE_EQ(c.analog[0].max, 0);
             EXPECT_DOUBLE_EQ(c.analog[0].primary, 1);
             EXPECT_DOUBLE_EQ(c.analog[0].secondary, 1);
             EXPECT_EQ(c.analog[0].ps, 'P');
             EXPECT_EQ(c.digital[0].normal, 0);
             EXPECT_DOUBLE_EQ(c.lineFrequency, 0);
         }},
        {"reals where integers are expected",
         Text(base, {{2, "3.0,2A,1D"}, {6, "60.000000000"}, {7, "1.0"}, {8, "1000.000,006000"}}),
         [](const Config& c, const Notes&) {
             // "60.000000000" reads as 60, nrates "1.0" as one rate, and "006000" as last sample
             // 6000.
             EXPECT_DOUBLE_EQ(c.lineFrequency, 60);
             ASSERT_EQ(c.rates.size(), 1u);
             EXPECT_EQ(c.rates[0].endSample, 6000);
             EXPECT_EQ(c.declaredSamples, 6000);
         }},
        {"endsamp written as a real", Text(base, {{8, "1000,20.0"}}),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.declaredSamples, 20); }},
        {"0x1A padding after the text", Text(base) + std::string(7, '\x1A'),
         [](const Config& c, const Notes& n) {
             // Trailing 0x1A bytes end the text without adding a note.
             ExpectBase(c);
             EXPECT_TRUE(n.empty()) << Joined(n);
         }},
        {"CR LF line ends", Crlf(Text(base)), [](const Config& c, const Notes&) { ExpectBase(c); }},
        {"CR line ends", CrOnly(Text(base)), [](const Config& c, const Notes&) { ExpectBase(c); }},
        {"no line end after the last line", Text(base).substr(0, Text(base).size() - 1),
         [](const Config& c, const Notes&) { EXPECT_DOUBLE_EQ(c.timeMult, 1); }},
        {"a byte order mark", "\xEF\xBB\xBF" + Text(base),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.station, "Station"); }},
        {"two-digit year 69 is 2069", Text(base, {{9, "12/01/69,05:55:30.075011"}}),
         [](const Config& c, const Notes& n) {
             // The two-digit year pivot: 69 reads as 2069 and, in the next case, 70 as 1970, each
             // with a note naming the year taken.
             EXPECT_EQ(c.start.year, 2069);
             EXPECT_TRUE(HasNote(n, "two-digit year, read as 2069")) << Joined(n);
         }},
        {"two-digit year 70 is 1970", Text(base, {{10, "12/01/70,05:55:30.078261"}}),
         [](const Config& c, const Notes& n) {
             EXPECT_EQ(c.trigger.year, 1970);
             EXPECT_TRUE(HasNote(n, "read as 1970")) << Joined(n);
         }},
        {"blanks inside the time", Text(base, {{9, "12/01/2011, 02 : 37:34.349250"}}),
         [](const Config& c, const Notes&) {
             // Blanks around the hour and minute are skipped: " 02 : 37:34.349250" gives 2:37:34
             // and 349250 µs, which is 349250000 ns.
             EXPECT_TRUE(c.start.valid);
             EXPECT_EQ(c.start.hour, 2);
             EXPECT_EQ(c.start.minute, 37);
             EXPECT_EQ(c.start.second, 34);
             EXPECT_EQ(c.start.nanoseconds, 349250000);
         }},
        {"month first in a file that says day first", Text(base, {{9, "12/31/2011,05:55:30"}}),
         [](const Config& c, const Notes&) {
             // With 31 in the month place the date cannot be day first, so "12/31/2011" is read as
             // month 12, day 31.
             EXPECT_EQ(c.start.month, 12);
             EXPECT_EQ(c.start.day, 31);
         }},
        {"empty time stamps", Text(base, {{9, ""}, {10, " "}}),
         [](const Config& c, const Notes& n) {
             // Empty or blank stamps are only marked invalid and get no note, unlike the
             // unreadable stamp below.
             EXPECT_FALSE(c.start.valid);
             EXPECT_FALSE(c.trigger.valid);
             EXPECT_TRUE(n.empty()) << Joined(n);
         }},
        {"an unreadable time stamp", Text(base, {{10, "yesterday noon"}}),
         [](const Config& c, const Notes& n) {
             // An unreadable stamp is marked invalid and keeps its text, and its note quotes that
             // text.
             EXPECT_FALSE(c.trigger.valid);
             EXPECT_EQ(c.trigger.text, "yesterday noon");
             EXPECT_TRUE(HasNote(n, "trigger time stamp \"yesterday noon\"")) << Joined(n);
         }},
        {"ft in lower case: binary", Text(base, {{11, "binary"}}),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.format, DataFormat::Binary); }},
        {"ft BINARY32", Text(base, {{11, "Binary32"}}),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.format, DataFormat::Binary32); }},
        {"ft float32", Text(base, {{11, " float32 "}}),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.format, DataFormat::Float32); }},
        {"a fractional timemult", Text(base, {{12, "0.00756699591875076"}}),
         [](const Config& c, const Notes&) { EXPECT_DOUBLE_EQ(c.timeMult, 0.00756699591875076); }},
        {"timemult 0 is read as 1", Text(base, {{12, "0"}}),
         [](const Config& c, const Notes& n) {
             // A multiplier of 0 would zero every time, so 1 is taken and the change is noted.
             EXPECT_DOUBLE_EQ(c.timeMult, 1);
             EXPECT_TRUE(HasNote(n, "time multiplier")) << Joined(n);
         }},
        {"no timemult line", Text(base, {{12, "<cut>"}}),
         [](const Config& c, const Notes&) { EXPECT_DOUBLE_EQ(c.timeMult, 1); }},
        {"nrates 0 with its 0,endsamp line", Text(base, {{7, "0"}, {8, "0,500"}}),
         [](const Config& c, const Notes&) {
             // With nrates 0 no rate is stored, but the endsamp of its "0,500" line still gives
             // the declared count of 500.
             EXPECT_TRUE(c.rates.empty());
             EXPECT_EQ(c.declaredSamples, 500);
             EXPECT_TRUE(c.start.valid);
         }},
        {"nrates 0 without the line",
         Text({"S,D,1999", "1,1A,0D", "1,IA,,,A,1,0,0,0,0,1,1,P", "50", "0",
               "12/01/2011,05:55:30.075011", "12/01/2011,05:55:30.078261", "ASCII", "1"}),
         [](const Config& c, const Notes&) {
             // When nrates 0 is followed straight by the stamps, they are still read as stamps:
             // the start is valid and the declared count stays 0.
             EXPECT_TRUE(c.rates.empty());
             EXPECT_EQ(c.declaredSamples, 0);
             EXPECT_TRUE(c.start.valid);
             EXPECT_EQ(c.format, DataFormat::Ascii);
         }},
        {"several rates",
         Text({"S,D,1999", "1,1A,0D", "1,IA,,,A,1,0,0,0,0,1,1,P", "50", "2", "4000,100",
               "1000,150", "12/01/2011,05:55:30.075011", "12/01/2011,05:55:30.078261",
               "BINARY", "1"}),
         [](const Config& c, const Notes&) {
             // The declared count is the last segment's endsample (150), not the sum 250: endsamp
             // numbers count from the file's start.
             ASSERT_EQ(c.rates.size(), 2u);
             EXPECT_DOUBLE_EQ(c.rates[1].rate, 1000);
             EXPECT_EQ(c.rates[0].endSample, 100);
             EXPECT_EQ(c.declaredSamples, 150);
         }},
        {"counts written digital first", Text(base, {{2, "3,1D,2A"}}),
         [](const Config& c, const Notes&) { ExpectBase(c); }},
        {"a rate with decimals", Text(base, {{8, "7678.4833984375,3584"}}),
         [](const Config& c, const Notes&) { EXPECT_DOUBLE_EQ(c.rates[0].rate, 7678.4833984375); }},
        {"PS in lower case", Text(base, {{3, "1,IA,A,Line1,A,0.5,0.25,10,-32767,32767,933,1,s"}}),
         [](const Config& c, const Notes&) { EXPECT_EQ(c.analog[0].ps, 'S'); }},
        {"names kept as the file's bytes",
         Text(base, {{1, "Esta\xE7\xE3o,Oscil\xF3grafo,1999"}, {5, "1,\x8A\x4A\x8E\x6E,,,0"}}),
         [](const Config& c, const Notes&) {
             // Names are kept as raw bytes even when they are not UTF-8. Only notes and messages
             // must be UTF-8.
             EXPECT_EQ(c.station, "Esta\xE7\xE3o");
             EXPECT_EQ(c.device, "Oscil\xF3grafo");
             EXPECT_EQ(c.digital[0].name, "\x8A\x4A\x8E\x6E");
         }},
        {"a digital line with a phase and no circuit", Text(base, {{5, "1,Trip,A,1"}}),
         [](const Config& c, const Notes&) {
             // In four fields "1,Trip,A,1" the third is the phase and the fourth the normal state.
             EXPECT_EQ(c.digital[0].phase, "A");
             EXPECT_EQ(c.digital[0].normal, 1);
         }},
    };
    // A fresh Config, notes and error for each case, so no case leans on what an earlier one left.
    for (const QuirkCase& q : cases) {
        SCOPED_TRACE(q.name);
        Config c;
        Notes notes;
        std::string error;
        ASSERT_TRUE(Parse(q.text, c, notes, error)) << error;
        // Notes may quote raw file bytes, yet the joined notes must still be valid UTF-8.
        EXPECT_TRUE(IsUtf8(Joined(notes)));
        q.check(c, notes);
    }
}

// A text the reader must refuse, with the parts its error message must contain.
struct ErrorCase {
    const char* name;
    std::string text;
    std::vector<std::string> parts;  // each in the message
};

// Each refusal must name the line, the field and the text found, and must leave the Config and
// notes untouched.
TEST(ComtradeConfig, RefusesWithTheLineTheFieldAndTheText) {
    const std::vector<std::string> base = Base1999();
    const ErrorCase cases[] = {
        {"a that is no number", Text(base, {{3, "1,IA,A,Line1,A,x.5,0,0,0,0,1,1,P"}}),
         {"configuration line 3:", "\"a\"", "analog channel 1", "\"x.5\""}},
        {"b that is no number", Text(base, {{4, "2,VA,A,Line1,kV,0.01,1.2.3,0,0,0,1,1,P"}}),
         {"configuration line 4:", "\"b\"", "analog channel 2", "\"1.2.3\""}},
        {"counts that do not add up", Text(base, {{2, "4,2A,1D"}}),
         {"configuration line 2:", "TT", "\"4,2A,1D\""}},
        {"absurd channel counts", Text(base, {{2, "300000,200000A,100000D"}}),
         {"configuration line 2:", "100000"}},
        {"a count without its letter", Text(base, {{2, "3,2,1D"}}),
         {"configuration line 2:", "##A", "\"2\""}},
        {"unknown file type", Text(base, {{11, "EBCDIC"}}),
         {"configuration line 11:", "ft", "unknown file type", "\"EBCDIC\""}},
        {"the file ends inside the channels", Text(base, {{5, "<cut>"}}),
         {"configuration line 5:", "the file ends", "digital channel 1"}},
        {"an empty file", "", {"configuration line 1:", "the file ends"}},
        {"a revision that is no year", Text(base, {{1, "S,D,abc"}}),
         {"configuration line 1:", "rev_year", "\"abc\""}},
        {"a negative rate", Text(base, {{8, "-5,20"}}),
         {"configuration line 8:", "samp", "\"-5\""}},
        {"an absurd rate", Text(base, {{8, "1e12,20"}}), {"configuration line 8:", "samp"}},
        {"an absurd last sample", Text(base, {{8, "1000,1e20"}}),
         {"configuration line 8:", "endsamp", "\"1e20\""}},
        {"a last sample that is no integer", Text(base, {{8, "1000,20.5"}}),
         {"configuration line 8:", "endsamp", "\"20.5\""}},
        {"segments going backwards", Text(base, {{7, "2"}, {8, "1000,20"}, {9, "500,10"}}),
         {"configuration line 9:", "endsamp", "rate 2", "\"10\""}},
        {"absurd nrates", Text(base, {{7, "99999999"}}), {"configuration line 7:", "nrates"}},
        {"an analog line too short", Text(base, {{4, "2,VA,A"}}),
         {"configuration line 4:", "analog channel 2", "too few fields", "\"2,VA,A\""}},
        {"a field in another code page", Text(base, {{3, "1,IA,A,Line1,A,\xFF\xFE,0,0,0,0,1,1,P"}}),
         {"configuration line 3:", "\"??\""}},
        {"a number that is not finite", Text(base, {{3, "1,IA,A,Line1,A,inf,0,0,0,0,1,1,P"}}),
         {"configuration line 3:", "\"inf\""}},
    };
    for (const ErrorCase& e : cases) {
        SCOPED_TRACE(e.name);
        Config c;
        // A marker value. A refused parse must not write into the Config it was given, so station
        // must still read "kept" afterwards.
        c.station = "kept";
        Notes notes;
        std::string error;
        ASSERT_FALSE(Parse(e.text, c, notes, error));
        ExpectParts(error, e.parts);
        EXPECT_TRUE(IsUtf8(error)) << error;
        EXPECT_EQ(c.station, "kept");  // what was held stays
        // A refusal reports only through the error, never through notes.
        EXPECT_TRUE(notes.empty());
    }
}

// A text that parses with exactly one note, plus a check of the default the bad field took.
struct DefaultCase {
    const char* name;
    std::string text;
    std::string note;  // a part of the one note the field gets
    std::function<void(const Config&)> check;
};

// A field that no sample needs never refuses the record: an unreadable value takes the field's
// default and gets a note naming the line, the field and the text. (The counts, a and b, the
// rates and the file type are refused above.)
TEST(ComtradeConfig, TakesTheDefaultOfAFieldNoSampleNeeds) {
    // Every case below must still be accepted with both analog channels and the one digital
    // channel.
    const std::vector<std::string> base = Base1999();
    const std::string an = "1,IA,A,Line1,A,0.5,0.25,";
    auto twoRates = [&base](const std::string& first, const std::string& second) {
        std::vector<std::string> lines = base;
        lines[6] = "2";
        lines[7] = first;
        lines.insert(lines.begin() + 8, second);
        return Text(lines);
    };
    // Each note must say which default was taken, e.g. 0 for skew, 1 for primary, P for PS.
    const DefaultCase cases[] = {
        {"skew that is no number", Text(base, {{3, an + "ten,-32767,32767,100,1,P"}}),
         "configuration line 3: field \"skew\" of analog channel 1 is not a number: \"ten\"; 0 is taken",
         [](const Config& c) { EXPECT_EQ(c.analog[0].skew, 0.0); }},
        {"a max that is no number", Text(base, {{3, an + "10,-5,high,100,1,P"}}),
         "field \"max\" of analog channel 1 is not a number: \"high\"; 0 is taken",
         [](const Config& c) {
             // Only the bad max is defaulted: min, skew and a keep the values read from their own
             // fields.
             EXPECT_EQ(c.analog[0].min, -5.0);
             EXPECT_EQ(c.analog[0].max, 0.0);
             EXPECT_EQ(c.analog[0].skew, 10.0);
             EXPECT_EQ(c.analog[0].a, 0.5);
         }},
        {"a primary that is no number", Text(base, {{3, an + "10,-32767,32767,1.2.3,1,S"}}),
         "field \"primary\" of analog channel 1 is not a number: \"1.2.3\"; 1 is taken",
         [](const Config& c) {
             EXPECT_EQ(c.analog[0].primary, 1.0);
             EXPECT_EQ(c.analog[0].ps, 'S');
         }},
        {"PS neither P nor S", Text(base, {{3, an + "10,-32767,32767,100,1,X"}}),
         "configuration line 3: field \"PS\" of analog channel 1 is neither P nor S: \"X\"; P is taken",
         [](const Config& c) {
             EXPECT_EQ(c.analog[0].ps, 'P');
             // An unreadable PS defaults to 'P' without touching the primary of 100 read before
             // it.
             EXPECT_EQ(c.analog[0].primary, 100.0);
         }},
        {"An that is no number", Text(base, {{4, "two,VA,A,Line1,kV,0.01,0,0,-32767,32767,110,0.11,S"}}),
         "field \"An\" of analog channel 2 is not a channel number: \"two\"; 2 is taken",
         [](const Config& c) { EXPECT_EQ(c.analog[1].number, 2); }},
        {"y neither 0 nor 1", Text(base, {{5, "1,Trip,,Line1,2"}}),
         "configuration line 5: field \"y\" of digital channel 1 is neither 0 nor 1: \"2\"; 0 is taken",
         [](const Config& c) {
             EXPECT_EQ(c.digital[0].normal, 0);
             EXPECT_EQ(c.digital[0].circuit, "Line1");
         }},
        {"a digital line of four fields without y", Text(base, {{5, "105,Spare 7,0,Bay \xD0\x91"}}),
         "configuration line 5: digital channel 1 has 4 fields and no normal state (y)",
         [](const Config& c) {
             // With four fields and no y, the fourth field "Bay \xD0\x91" is kept as the circuit,
             // the normal state is 0, and the note names the missing y.
             EXPECT_EQ(c.digital[0].number, 105);
             EXPECT_EQ(c.digital[0].name, "Spare 7");
             EXPECT_EQ(c.digital[0].circuit, "Bay \xD0\x91");
             EXPECT_EQ(c.digital[0].normal, 0);
         }},
        {"Dn that is no number", Text(base, {{5, "x1,Trip,,Line1,1"}}),
         "field \"Dn\" of digital channel 1 is not a channel number: \"x1\"; 1 is taken",
         [](const Config& c) {
             EXPECT_EQ(c.digital[0].number, 1);
             EXPECT_EQ(c.digital[0].normal, 1);
         }},
        {"lf that is no number", Text(base, {{6, "fifty"}}),
         "configuration line 6: lf is not a number: \"fifty\"; 0 is taken",
         [](const Config& c) { EXPECT_EQ(c.lineFrequency, 0.0); }},
        {"lf that is no line frequency", Text(base, {{6, "-50"}}),
         "configuration line 6: lf is not a line frequency: \"-50\"; none (0) is taken",
         [](const Config& c) { EXPECT_EQ(c.lineFrequency, 0.0); }},
        {"timemult that is no number", Text(base, {{12, "one"}}),
         "configuration line 12: timemult is not a number: \"one\"; 1 is taken",
         [](const Config& c) { EXPECT_EQ(c.timeMult, 1.0); }},
        {"leap second out of range", Text(base, {{1, "S,D,2013"}, {13, ","}, {14, "B,77"}}),
         "configuration line 14: leapsec is not a leap second indicator: \"77\"; 0 is taken",
         [](const Config& c) {
             EXPECT_EQ(c.leapSecond, 0);
             EXPECT_EQ(c.tmqCode, "B");
         }},
        {"a last sample of 0", Text(base, {{8, "1000,0"}}),
         "configuration line 8: field \"endsamp\" of rate 1 is 0: the rate is taken for every row "
         "to the end of the data",
         [](const Config& c) {
             // A lone rate ending at 0 is kept with endSample 0, and the declared count is 0. Its
             // note says the rate covers every row to the data's end.
             ASSERT_EQ(c.rates.size(), 1u);
             EXPECT_EQ(c.rates[0].endSample, 0);
             EXPECT_EQ(c.declaredSamples, 0);
         }},
        {"a first segment ending at 0", twoRates("4000,0", "1000,20"),
         "configuration line 8: field \"endsamp\" of rate 1 is 0: the rate has no rows",
         [](const Config& c) {
             // A first segment ending at 0 has no rows. Both rates are still kept, and the
             // declared count comes from the second, 20.
             ASSERT_EQ(c.rates.size(), 2u);
             EXPECT_EQ(c.declaredSamples, 20);
         }},
    };
    // Every default case must give exactly one note, containing the expected part, and in valid
    // UTF-8.
    for (const DefaultCase& d : cases) {
        SCOPED_TRACE(d.name);
        Config c;
        Notes notes;
        std::string error;
        ASSERT_TRUE(Parse(d.text, c, notes, error)) << error;
        ASSERT_EQ(notes.size(), 1u) << Joined(notes);
        EXPECT_NE(notes[0].find(d.note), std::string::npos) << notes[0];
        EXPECT_TRUE(IsUtf8(notes[0])) << notes[0];
        ASSERT_EQ(c.analog.size(), 2u);
        ASSERT_EQ(c.digital.size(), 1u);
        EXPECT_EQ(c.station, d.text.substr(0, 1) == "S" && d.text[1] == ',' ? "S" : "Station");
        d.check(c);
    }
}

}  // namespace
