// The CT correction without windows: which channels are offered, the start values and colours
// of "_CTHosei.ini", the range in milliseconds and in positions, the session that prepares and
// polls a fit, the write-back of the fitted curve, the diagnostic file "_Check.txt" and the
// preview picture. The dialog (CtDialog.h) only shows these and routes input to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/CtFit.h"
#include "common/NumberField.h"
#include "common/Picture.h"
#include "record/RecordStore.h"

// Messages of the correction (shown in message boxes with the application caption).
inline constexpr const char* kCtNoCurrentChannel = "Current Element is not exist";
inline constexpr const char* kCtChannelNotCorrect = "channel is not correct";
inline constexpr const char* kCtSelectCurrent = "Select current element";
inline constexpr const char* kCtRangeNotCorrect = "Scope is not correct";
inline constexpr const char* kCtApplicationAbend = "Application Abend";
inline constexpr const char* kCtNotConverged = "Did not converge";
inline constexpr const char* kCtCalculateAbend = "Calculate Abend";
inline constexpr const char* kCtGaussFailed = "GAUSS Method Failed";

// The message of a fit's result code; empty for a converged fit (and a cancelled one, which the
// user asked for).
std::string CtFitResultMessage(int code);
// "Wait... N%" with the progress truncated to a whole number.
std::string CtWaitText(double progressPercent);

// Number fields of dialogs: shown as "%.15g"; read with ParseFieldDouble (text that is not a
// finite number is refused, and the dialog reports kCtEnterNumber).
inline constexpr const char* kCtEnterNumber = "Please enter a number.";
std::string FormatFieldDouble(double value);

// Rounds to d decimals: adds 5 * 10^-(d+1) with the sign of the value, scales by 10^d, truncates
// toward zero and scales back (2.675 -> 2.68 at 2 decimals, where printf shows 2.67).
double RoundHalfAwayFromZero(double value, int digits);

// A current channel: Unit 1 (A) or 129 (kA).
bool IsCurrentChannel(const OscChannelRecord& channel);

// The analog current channels in order (0-based) and the one to select: the last selected one,
// else the first; -1 when there is none.
struct CtChannelOffer {
    std::vector<int> channels;
    int selected = -1;
};
CtChannelOffer OfferCurrentChannels(const RecordStore& store);

// The time bases of a correction, side by side: the fit reads the channel's own sampling
// (Sample and Cyc of its channel record); the range fields, the preview, the write-back and the
// diagnostic file use the record-wide sampling frequency and samples per cycle.
struct CtTimeBase {
    double fitInterval = 0;       // seconds per sample of the fit; 0 = no usable interval
    double frequency = 0;         // record-wide samples per second
    int32_t samplesPerCycle = 0;  // record-wide
};
CtTimeBase CtTimeBaseOf(const RecordStore& store, int channel);

// The samples a fit of an analog channel reads (bounded by the channel's Length and the buffer).
CtChannelSamples CtChannelOf(const RecordStore& store, int channel);
// Samples of the channel's buffer that may be read or written: min(Length, buffer size), >= 0.
int32_t CtBufferLength(const RecordStore& store, int channel);

// The range fields: start and length in ms, each rounded to 1 decimal.
struct CtRangeMs {
    double start = 0;
    double length = 0;
};
CtRangeMs RangeToMs(int32_t start, int32_t end, double frequency);
// Positions of the fields: trunc(ms * fs / 1000 + 0.5). False when a position is not a number or
// outside the 32-bit range.
bool MsToRange(const CtRangeMs& ms, double frequency, int32_t& start, int32_t& end);
// The range can be fitted on the channel: 0 <= start < end and buffer index StartIndex + end
// (read by the amplitude estimate) inside the channel's samples.
bool CtRangeInsideChannel(const RecordStore& store, int channel, int32_t start, int32_t end);
// The channel gives a usable fit and preview: a sample interval, Conv > 0, Calib != 0.
bool CtChannelUsable(const RecordStore& store, int channel);
// Empty when the channel (0-based) can be corrected, else the message that refuses it.
std::string CheckCtChannel(const RecordStore& store, int channel);

// "_CTHosei.ini" and "_Check.txt" in the program folder (which ends in a separator).
std::string CtSettingsPath(const std::string& programFolder);
std::string CtCheckFilePath(const std::string& programFolder);

// A key counts as present when it gives a non-empty text (at most 255 characters); its value is
// that text read as a number ("abc" reads as 0).
bool GetCtHoseiProfileValue(const std::string& iniPath, const std::string& section,
                            const std::string& key, double& value);
// Colour 0x00BBGGRR of a section with keys R, G, B when all three are present (each truncated and
// limited to 0..255); the default colour otherwise.
uint32_t ReadCtColour(const std::string& iniPath, const std::string& section, int r, int g, int b);

struct CtColours {
    uint32_t original = pic::Rgb(0, 0, 255);
    uint32_t corrected = pic::Rgb(255, 0, 0);
    uint32_t border = pic::Rgb(192, 192, 192);
    uint32_t clip = pic::Rgb(192, 255, 255);
};
struct CtSettings {
    CtStartValues start;
    CtColours colours;
    bool checkFile = false;  // [Debug] CheckParam other than 0
};
// Defaults: Idc 20000, Tau 0.01, Iac 22000, Omega fs / samples per cycle * 6.2 (2 decimals),
// Phi 0; each present key replaces its default.
CtSettings ReadCtSettings(const std::string& iniPath, double frequency, int32_t samplesPerCycle);

// The fitted curve at t seconds from the range start; the DC term is left out for AC only.
double CtFittedValue(const FitVector& a, double t, bool acOnly);
// A fit result that can be drawn and written: every parameter a number and Tau not 0.
bool CtFitUsable(const FitVector& a);
// The raw sample of a fitted value: trunc(Conv * v / Calib / sqrt(2)) limited to the 16-bit
// range (in double, so no conversion overflows).
int16_t CtRawOfValue(double v, double calib, double conv);
// Writes the fitted curve over positions start <= p < end of the channel (record-wide sampling
// frequency), only where the buffer index lies inside the channel's samples. Writes nothing and
// gives -1 when a value is not a number; otherwise the number of samples written.
int32_t WriteFittedSamples(RecordStore& store, int channel, int32_t start, int32_t end,
                           const FitVector& a, bool acOnly);

// The diagnostic file's text (CP932, CR LF lines). Positions outside the channel's samples are
// left out.
std::string BuildCheckFile(const RecordStore& store, int channel, int32_t start, int32_t end,
                           const std::vector<FitSection>& sections);

// The preview frame: one pixel per sample from one cycle before the range.
struct CtPreviewFrame {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};
struct CtPreviewInput {
    const RecordStore* store = nullptr;
    int channel = -1;
    int32_t start = 0, end = 0;
    const std::vector<FitSection>* sections = nullptr;
    const FitVector* fitted = nullptr;  // set when a fit of the range succeeded
    bool acOnly = false;
    CtColours colours;
};
pic::Picture BuildCtPreview(const CtPreviewInput& in, const CtPreviewFrame& frame);

// One correction run: the chosen channel and range, the fit on its worker, the results.
class CtCorrectionSession {
public:
    explicit CtCorrectionSession(RecordStore& store) : store_(store) {}

    // Takes a channel (0-based) and a range for the next fit; forgets the last fit. Empty, or the
    // message that refuses them (nothing changes then).
    std::string ApplyRange(int channel, int32_t start, int32_t end);
    // Prepares the sections and starts the worker. Empty, or the message that stops it.
    std::string StartFit(const CtStartValues& startValues, const std::string& checkFilePath);
    bool Running() const { return worker_.ExitCode() == kFitStillRunning; }
    double Progress() const { return worker_.Progress(); }
    // Once the worker has ended: takes its results. Empty on success (fitDone), otherwise the
    // message of the failure.
    std::string FinishFit();
    void Cancel() { worker_.Cancel(); }
    int ExitCode() const { return worker_.ExitCode(); }

    // Writes the last successful fit over its range; the samples written, or -1.
    int32_t WriteBack(bool acOnly);

    int channel() const { return channel_; }
    int32_t start() const { return start_; }
    int32_t end() const { return end_; }
    bool fitDone() const { return fitDone_; }
    const FitVector& parameters() const { return a_; }
    const std::vector<FitSection>& sections() const { return sections_; }
    CtPreviewInput Preview(bool acOnly, const CtColours& colours) const;

private:
    RecordStore& store_;
    int channel_ = -1;
    int32_t start_ = 0, end_ = 0;
    bool fitDone_ = false;
    FitVector a_{};
    std::vector<FitSection> sections_;
    CtFitWorker worker_;
};
