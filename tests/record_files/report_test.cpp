/*
 * Exercises the report-text reader: CCsv::Split breaks one line into fields, and
 * CReportInfo::Parse walks "@"-headed sections into the ReportTables it was given, returning 1 on
 * success or 0 with a message in LastError. Most tests build a CReportInfo over local tables. The
 * last instead checks that starting a new document empties the shared tables from GetReportTables.
 * Sections must come in a fixed order that starts with the basic element block, so most cases
 * begin with kBasic.
 */
#include <string>
#include <vector>

#include "Fixture.h"
#include "record/Report.h"

namespace {

// The basic block is eight key=value lines after its header. Parse fills the fields by line
// position, not by key, so "anything" lands in the sampling frequency.
const std::string kBasic =
    "@BASIC Element\n"
    "place=Substation A\n"
    "device=17\n"
    "trigger=10:09:46\n"
    "channels=16\n"
    "anything=4800\n"
    "pre=0.1\n"
    "off=0.25\n"
    "factor=OVR\n";

}  // namespace

// Split returns the number of fields and fills the vector. An empty line still gives one empty
// field, and a doubled quote inside quotes stands for one quote. A lone quote followed by other
// text is kept, and an unclosed quote runs to the end of the line.
TEST(ReportCsv, SplitCases) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {""}},
        {"a,b,c", {"a", "b", "c"}},
        {"a,,", {"a", "", ""}},
        {"a,\"x, \"\"y\"\"\",c", {"a", "x, \"y\"", "c"}},
        {"1,\"two, \"\"and\"\" more\",3", {"1", "two, \"and\" more", "3"}},
        {"\"it\"s\",b", {"it\"s", "b"}},
        {"\"open to the end", {"open to the end"}},
        {"\"q\"", {"q"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> f;
        EXPECT_EQ(static_cast<int>(c.fields.size()), CCsv().Split(c.line, f)) << c.line;
        EXPECT_EQ(c.fields, f) << c.line;
    }
}

TEST(ReportInfo, BasicElementByPosition) {
    ReportTables t;
    // A first argument of 0 keeps errors out of any sink, so a null sink is enough here.
    CReportInfo info(0, nullptr, &t);
    EXPECT_EQ(1, info.Parse(kBasic));
    EXPECT_EQ("Substation A", t.basic.installedPlace);
    EXPECT_EQ("17", t.basic.deviceNumber);
    EXPECT_EQ(4800, t.basic.samplingFrequency);
    EXPECT_DOUBLE_EQ(0.25, t.basic.offDelayTime);
    EXPECT_EQ("OVR", t.basic.triggerFactor);
    // A ninth line is an error.
    EXPECT_EQ(0, info.Parse(kBasic + "extra=1\n"));
    // The position in the message is zero-based: the ninth line is 8.
    EXPECT_EQ("SetBasicElement Error: 8", info.LastError());
    EXPECT_EQ("Substation A", t.basic.installedPlace);  // kept what was filled before
}

// Each case parses into new tables. The error text names the section together with its position in
// the fixed order, the field count found, or the offending line index.
TEST(ReportInfo, TableOfCases) {
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string error;
    };
    // AC Element1 must directly follow the basic block. These cases chain the sections in order up
    // to the one under test, leaving the ones before it empty.
    const std::string ac1 = "@AC Element1\n";
    const Case cases[] = {
        {"first section AC Element1 stops at once", "@AC Element1\n1,2,3,V,4,up\n", 0,
         "Section Error1: 2, AC Element1"},
        {"unknown section", kBasic + "@Nothing\n", 0, "Section Error2: Nothing"},
        {"data before any section", "1,2,3\n", 0, "Mode Error: 0"},
        {"blanks after @ are accepted", "@   BASIC Element\nx=1\n", 1, ""},
        {"a CR LF header keeps the CR in the name", "@BASIC Element\r\nx=1\r\n", 0,
         "Section Error2: BASIC Element\r"},
        {"comment lines are skipped", "# c\n@BASIC Element\n#x\nx=1\n", 1, ""},
        {"basic line without =", "@BASIC Element\nno value\n", 0, "Error @BASIC Element"},
        {"AC Element1 size", kBasic + ac1 + "1,2,3\n", 0, "@AC Element1 Error: size: 3"},
        {"AC Element1 seventeenth line",
         kBasic + ac1 +
             [] {
                 std::string s;
                 for (int i = 0; i < 17; ++i) s += "1,2,3,V,4,up\n";
                 return s;
             }(),
         0, "@AC Element1 Error: Line: 16"},
        {"AC Element2 size", kBasic + ac1 + "@AC Element2\n1,2\n", 0,
         "@AC Element2 Error: size: 2"},
        {"DC Element1 size", kBasic + ac1 + "@AC Element2\n@DC Element1\n1,2\n", 0,
         "@DC Element1 Error: size: 2"},
        {"AC Element more lines than the count",
         kBasic + ac1 + "@AC Element2\n@DC Element1\n@AC Element\n1\nt,1,V,2,3\nt,1,V,2,3\n", 0,
         "@AC Element Error: Num: 1, Line: 2"},
        {"AC Element size", kBasic + ac1 + "@AC Element2\n@DC Element1\n@AC Element\n1\nt,1\n", 0,
         "@AC Element Error: size: 2"},
        {"AC Element negative count",
         kBasic + ac1 + "@AC Element2\n@DC Element1\n@AC Element\n-5\n", 0,
         "@AC Element Error: Num: -5"},
        {"DC Element more lines than the count",
         kBasic + ac1 + "@AC Element2\n@DC Element1\n@AC Element\n0\n@DC Element\n0\nt,1,x,2\n", 0,
         "@DC Element Error: Num: 0, Line: 1"},
        {"DC Element size",
         kBasic + ac1 + "@AC Element2\n@DC Element1\n@AC Element\n0\n@DC Element\n1\nt,1\n", 0,
         "@DC Element Error: size: 2"},
        {"empty data line in a CSV section is a size error", kBasic + ac1 + "\n", 0,
         "@AC Element1 Error: size: 1"},
        {"sections out of order", kBasic + "@AC Element2\n", 0, "Section Error1: 3, AC Element2"},
    };
    for (const Case& c : cases) {
        ReportTables t;
        CReportInfo info(0, nullptr, &t);
        EXPECT_EQ(c.result, info.Parse(c.text)) << c.what;
        EXPECT_EQ(c.error, info.LastError()) << c.what;
    }
}

TEST(ReportInfo, ElementTablesAndFaultLocation) {
    // Every section is filled once. The AC Element and DC Element sections and the fault location
    // begin with a count line. A fault-location element spans ten lines: a name, six value lines
    // and three CSV result rows.
    std::string text = kBasic +
                       "@AC Element1\n"
                       "3,1.5,0.1,kV,,up\n"
                       "4,2.5,0.2,A,7,down,extra\n"
                       "@AC Element2\n"
                       "5,10.5,max,1.5,min,0.033,note\n"
                       "@DC Element1\n"
                       "17,on,rise\n"
                       "18,off,fall,closed\n"
                       "@AC Element\n"
                       "2\n"
                       "10:00,1.5,kV,3,6.6\n"
                       "10:01,2.5,A,4,0.5,tail\n"
                       "@DC Element\n"
                       "1\n"
                       "10:02,1,x,17,open\n"
                       "@Result of Fault Location\n"
                       "1\n"
                       "Line 1\n1\n2\n3\n4\n5\n6\n"
                       "a,b,c,d,e,f\n"
                       "a,b,c,d,e,f,g\n"
                       "1,2,3,4,5,6";  // a last line without LF is parsed
    ReportTables t;
    CReportInfo info(0, nullptr, &t);
    ASSERT_EQ(1, info.Parse(text)) << info.LastError();
    EXPECT_EQ(3, t.acElement1[0].channel);
    // An empty count field is stored as -1, not 0.
    EXPECT_EQ(-1, t.acElement1[0].count);  // field 4 empty
    EXPECT_EQ("up", t.acElement1[0].direction);
    EXPECT_EQ(7, t.acElement1[1].count);
    EXPECT_EQ("", t.acElement1[1].direction);  // seven fields: no direction
    EXPECT_DOUBLE_EQ(0.033, t.acElement2[0].faultTime);
    EXPECT_EQ("note", t.acElement2[0].text);
    EXPECT_EQ("", t.dcElement1[0].status);
    EXPECT_EQ("closed", t.dcElement1[1].status);
    ASSERT_EQ(2, t.acElementCount);
    ASSERT_EQ(2u, t.acElements.size());
    EXPECT_EQ("tail", t.acElements[1].text);
    EXPECT_DOUBLE_EQ(6.6, t.acElements[0].rmsValue);
    ASSERT_EQ(1, t.dcElementCount);
    EXPECT_EQ("open", t.dcElements[0].status);
    ASSERT_EQ(1, t.faultLocationCount);
    const ReportFaultLocation& f = t.faultLocations[0];
    EXPECT_EQ("Line 1", f.name);
    EXPECT_EQ(6, f.value[5]);
    // A six-field result row leaves its seventh entry empty, and the seven-field row fills it.
    EXPECT_EQ("", f.result[0][6]);
    EXPECT_EQ("g", f.result[1][6]);
    EXPECT_EQ("6", f.result[2][5]);

    // An eleventh line (element 1) stops the parse; element 0 stays filled.
    EXPECT_EQ(0, info.Parse(text + "\nnext\n"));
    // "next" is the eleventh line after the count, so it would begin element index 1 while the
    // count is 1. The message gives that count and that index.
    EXPECT_EQ("@Result of Fault Location Error: gFaultLoc_Num: 1, YousoNum: 1", info.LastError());
    EXPECT_EQ("Line 1", t.faultLocations[0].name);
}

// The same tables outlive each Parse, so this also shows that every run, failed or not, starts by
// emptying them.
TEST(ReportInfo, CountsAreBoundedAndAParseStartsEmpty) {
    const std::string prefix = kBasic + "@AC Element1\n@AC Element2\n@DC Element1\n@AC Element\n";
    ReportTables t;
    CReportInfo info(0, nullptr, &t);
    // A count larger than the rest of the text can hold stops the parse without allocating;
    // a count the text does hold is taken.
    struct CountCase {
        std::string text;
        std::string error;
    };
    const std::string dc = prefix + "0\n@DC Element\n";
    const std::string fault = dc + "0\n@Result of Fault Location\n";
    // Each count asks for more than the lines after it can hold. The cases are 2000000000, a value
    // beyond any integer, 2 AC lines with only one present, 3 DC lines with two, 100000 fault
    // locations with one line, and 3 fault locations with eleven lines.
    const CountCase huge[] = {
        {prefix + "2000000000\nt,1,V,2,3\n", "@AC Element Error: Memory"},
        {prefix + "99999999999999999999\nt,1,V,2,3\nt,1,V,2,3\nt,1,V,2,3\n",
         "@AC Element Error: Memory"},
        {prefix + "2\nt,1,V,2,3\n", "@AC Element Error: Memory"},
        {dc + "3\nt,1,x,2\nt,1,x,2\n", "@DC Element Error: Memory"},
        {fault + "100000\nname\n", "@Result of Fault Location Error: Memory"},
        {fault + "3\nname\n1\n2\n3\n4\n5\n6\na,b,c,d,e,f\na,b,c,d,e,f\na,b,c,d,e,f\nn2\n",
         "@Result of Fault Location Error: Memory"},
    };
    // After each refused count, every count reads 0 and every element list is empty, so a failed
    // parse leaves nothing partly sized.
    for (const CountCase& c : huge) {
        EXPECT_EQ(0, info.Parse(c.text)) << c.text;
        EXPECT_EQ(c.error, info.LastError()) << c.text;
        EXPECT_EQ(0, t.acElementCount);
        EXPECT_TRUE(t.acElements.empty());
        EXPECT_EQ(0, t.dcElementCount);
        EXPECT_TRUE(t.dcElements.empty());
        EXPECT_EQ(0, t.faultLocationCount);
        EXPECT_TRUE(t.faultLocations.empty());
    }
    // A count matched by the lines present is taken, here 3 with three AC lines.
    EXPECT_EQ(1, info.Parse(prefix + "3\nt,1,V,2,3\nt,1,V,2,3\nt,1,V,2,3\n")) << info.LastError();
    EXPECT_EQ(3, t.acElementCount);
    // Two fault-location elements are accepted, though the second carries only its name line.
    EXPECT_EQ(1, info.Parse(fault + "2\nname\n1\n2\n3\n4\n5\n6\na,b,c,d,e,f\na,b,c,d,e,f\n"
                                    "a,b,c,d,e,f\nn2\n"))
        << info.LastError();
    EXPECT_EQ(2, t.faultLocationCount);
    EXPECT_EQ("n2", t.faultLocations[1].name);

    // Re-parsing starts from empty tables.
    ASSERT_EQ(1, info.Parse(kBasic + "@AC Element1\n1,2,3,V,4,up\n"));
    EXPECT_EQ(1, t.acElement1[0].channel);
    // A one-line basic block parses. Every field it doesn't reach, and every section from the
    // previous run, reads as default afterwards.
    ASSERT_EQ(1, info.Parse("@BASIC Element\nx=y\n"));
    EXPECT_EQ(0, t.acElement1[0].channel);
    EXPECT_EQ("", t.acElement1[0].unit);
    EXPECT_EQ("y", t.basic.installedPlace);
    EXPECT_EQ("", t.basic.deviceNumber);
    EXPECT_EQ(0, t.acElementCount);
}

// Only a nonzero first constructor argument sends errors to the sink, prefixed as shown. With 0,
// nothing reaches the sink though Parse still fails.
TEST(ReportInfo, ErrorsAreShownOnlyWhenAsked) {
    CollectingSink sink;
    ReportTables t;
    EXPECT_EQ(0, CReportInfo(0, &sink, &t).Parse("@AC Element1\n"));
    EXPECT_TRUE(sink.texts.empty());
    EXPECT_EQ(0, CReportInfo(1, &sink, &t).Parse("@AC Element1\n"));
    ASSERT_EQ(1u, sink.texts.size());
    EXPECT_EQ("[ReportInformation Error] Section Error1: 2, AC Element1", sink.texts[0]);
}

// GetReportTables returns shared tables that outlive a parse. ResetRecordForNewDocument must empty
// them, so one document's report never shows in the next.
TEST(ReportInfo, ANewDocumentClearsTheTables) {
    GetReportTables().basic.installedPlace = "held";
    GetReportTables().acElements.resize(3);
    ResetRecordForNewDocument();
    EXPECT_TRUE(GetReportTables().basic.installedPlace.empty());
    EXPECT_TRUE(GetReportTables().acElements.empty());
}
