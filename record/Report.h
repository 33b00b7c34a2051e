// The recorder's report text carried inside a waveform data file: a text of sections with
// comma-separated lines. CCsv splits one line; CReportInfo walks the text section by section and
// fills the process-wide report tables that report printing formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MessageSink;

// Splits a line at commas. A field that begins with a double quote runs to the next quote that
// is followed by a comma or ends the line; inside it two quotes stand for one and a single quote
// not followed by a comma is kept. The enclosing quotes are removed.
class CCsv {
public:
    virtual ~CCsv() = default;
    // The number of fields (at least 1: an empty line gives one empty field).
    int Split(std::string_view line, std::vector<std::string>& fields) const;
};

struct ReportBasicElement {
    std::string installedPlace;
    std::string deviceNumber;
    std::string triggerTime;
    std::string channelCount;
    int32_t samplingFrequency = 0;
    double preFaultTime = 0.0;  // seconds
    double offDelayTime = 0.0;  // seconds
    std::string triggerFactor;
};

struct ReportAcElement1 {
    int32_t channel = 0;
    double triggerValue = 0.0;
    double tolerance = 0.0;
    std::string unit;
    int32_t count = 0;  // -1 when the field is empty
    std::string direction;
};

struct ReportAcElement2 {
    int32_t channel = 0;
    double maximum = 0.0;
    std::string maximumText;
    double minimum = 0.0;
    std::string minimumText;
    double faultTime = 0.0;
    std::string text;
};

struct ReportDcElement1 {
    int32_t channel = 0;
    std::string trigger;
    std::string direction;
    std::string status;
};

struct ReportAcElement {
    std::string time;
    double triggerValue = 0.0;
    std::string unit;
    int32_t channel = 0;
    double rmsValue = 0.0;
    std::string text;
};

struct ReportDcElement {
    std::string time;
    double triggerValue = 0.0;
    std::string text;
    int32_t channel = 0;
    std::string status;
};

struct ReportFaultLocation {
    std::string name;
    int32_t value[6] = {0, 0, 0, 0, 0, 0};
    std::string result[3][7];
};

constexpr int kReportAcElement1Entries = 16;
constexpr int kReportAcElement2Entries = 16;
constexpr int kReportDcElement1Entries = 32;

// Everything a report parse fills.
struct ReportTables {
    ReportBasicElement basic;
    ReportAcElement1 acElement1[kReportAcElement1Entries];
    ReportAcElement2 acElement2[kReportAcElement2Entries];
    ReportDcElement1 dcElement1[kReportDcElement1Entries];
    std::vector<ReportAcElement> acElements;  // g_pAcElement
    int32_t acElementCount = 0;
    std::vector<ReportDcElement> dcElements;  // g_pDcElement
    int32_t dcElementCount = 0;
    std::vector<ReportFaultLocation> faultLocations;  // g_pFaultLoc
    int32_t faultLocationCount = 0;                   // gFaultLoc_Num

    void Clear();
};

// The process-wide tables of the open record.
ReportTables& GetReportTables();
void ClearReportTables();

class CReportInfo {
public:
    // With showErrors != 0 an error is shown through the sink behind "[ReportInformation Error] ".
    explicit CReportInfo(int showErrors, MessageSink* sink = nullptr,
                         ReportTables* tables = nullptr);
    virtual ~CReportInfo() = default;

    // Starts from empty tables. 1 when the whole text was taken, 0 when it stopped at an error
    // (the tables keep what was filled before it).
    int Parse(const uint8_t* bytes, size_t length);
    int Parse(std::string_view text) {
        return Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

    // The text of the error that stopped the last parse; empty when it ran through.
    const std::string& LastError() const { return m_lastError; }

private:
    bool Fail(std::string text);
    bool HandleLine(std::string_view line, size_t linesLeft);
    bool Basic(std::string_view line);
    bool AcElement1(const std::vector<std::string>& f);
    bool AcElement2(const std::vector<std::string>& f);
    bool DcElement1(const std::vector<std::string>& f);
    bool AcElement(const std::vector<std::string>& f, size_t linesLeft);
    bool DcElement(const std::vector<std::string>& f, size_t linesLeft);
    bool FaultLocation(const std::vector<std::string>& f, size_t linesLeft);

    int m_showErrors;
    MessageSink* m_sink;
    ReportTables* m_tables;
    int m_mode = 0;
    int m_nLine = 0;
    int m_elementLine = 0;
    int m_YousoNum = 0;
    std::string m_lastError;
};
