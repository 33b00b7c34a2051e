// The printed pages of the viewer as pictures in page units: recorder-format waveform pages with
// their stamp box, time-expanded pages with the MAX/MIN columns, the text report, and the window
// pictures of the hard copy. Everything here is window-free; the print engine only renders the
// pictures on the printer, the preview or a PDF.
//
// Pages are pictures in Space::Page001mm with y up: a distance d below the page's top-left is
// drawn at y = -d. The window origin of the calibrated layout (3100 above the top) is already
// applied, so the pictures are drawn with origin (0, 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Picture.h"
#include "plugin/HostView.h"
#include "record/RecordStore.h"
#include "record/Report.h"

namespace printing {

// Print kinds held by the channel-number pane.
constexpr int kKindNone = 0;
constexpr int kKindHardCopy = 32839;
constexpr int kKindWave = 32840;
constexpr int kKindAutoWave = 32853;
constexpr int kKindNumeric = 32842;
constexpr int kKindRmsList = 32876;
constexpr int kKindParameters = 1034;

// The sampling frequency the pages are laid out with: the header's Sample, or 1920 when that is
// not positive (the header itself stays as it is).
int PrintFrequency(const OscFileHeader& header);

// Blocks of 0.1 s of a record: (int)((commonLength - 1) x 10 / f + 1), 0 when f < 1 or the record
// is empty.
int PrintBlocks(int commonLength, int f);

// A page's blocks: its first block relative to the range's start (-1 for a page that carries only
// the MAX and MIN columns) and how many it holds.
struct PageBlocks {
    int first = 0;
    int count = 0;
};

// Columns of 2400 on a recorder page: (W - first column start - 300) div 2400, at least 0. The
// first column starts 250 right of the frame (12200 + k) on page 1 and at 1000 later.
int RecorderColumns(int pageWidth, int k, bool firstPage);
// The recorder pages of count blocks. When a later page holds no column nothing can be printed
// and the result is empty.
std::vector<PageBlocks> PaginateRecorder(int pageWidth, int k, int count);

// Time-expanded pages on a landscape page of width w: 4600 per block, the first block at 20650
// on page 1 and 8650 later; one more page for the MAX/MIN columns when fewer than 5050 are left
// beside the last page's blocks. Zero blocks give page 1 alone (then the MAX/MIN rule). Empty
// when a later page holds no block column.
int TimeExpandedMargin(bool firstPage);
std::vector<PageBlocks> PaginateTimeExpanded(int landscapeWidth, int count);

// Report lines per page L = max(1, (H - 4h) div h) and report pages R = max(1, ceil(N / L)).
struct ReportPaging {
    int linesPerPage = 1;
    int pages = 1;
};
ReportPaging PaginateReport(int pageHeight, int lineHeight, int lines);

// The report text "Transient Fault Analysis Report on Trigger Data" of a record's report tables.
std::vector<std::string> BuildReportLines(const ReportTables& report, const RecordStore& st,
                                          int ratioDigit);
// A report page: lines from (page - P - 1) x L, at x 150, the first two line heights down; shift
// moves the page down (the calibrated layout's 3100 when the report follows recorder pages).
pic::Picture ReportPage(const std::vector<std::string>& lines, int reportPage,
                        const ReportPaging& paging, int lineHeight, const pic::Font& font,
                        double shift = 0);

// The window origin of the calibrated layout: the recorder pages and the report pages that follow
// them are drawn this much lower when "Flag_Kouseichi" is 1.
constexpr double kCalibratedShift = 3100;

// The fonts of the pages: face = language text 216; GDI widths become a stretch.
pic::Font PageFont(int language, double height, double gdiWidth = 0);
// The distance unit texts of the value columns: " %9.2f%2s/mm" (ratio) and " %9.2f%-2s" (RMS).
std::string RatioText(const OscChannelRecord& ch, int ratioMode, const ViewerSettings& s);
std::string RmsText(const plugin::HostView& host, int channel, int32_t cursor1);
// "%7.1f%s%s" of a MAX/MIN value divided by the ratio factor.
std::string MaxMinText(double value, const OscChannelRecord& ch, int ratioDigit,
                       const std::string& unit);

// What a job prints from: the record, its bounded view for cursor windows, the range in blocks,
// the "WavePrintA" amplitude divisor and the "/r" digits.
struct PrintInput {
    const RecordStore* st = nullptr;
    plugin::HostView host;
    int start = 0;
    int count = 0;
    double wavePrintA = 1.0;
    int ratioDigit = 0;
    int layoutDigit = 0;
};

// The recorder pages' frame: 1000 below the top down to its bottom (25200, or for 32 DC channels
// 25700 and calibrated 25300), the time labels of its columns reaching kRecorderBelowFrame below.
double RecorderFrameBottom(const RecordStore& st);
constexpr double kRecorderBelowFrame = 300;
// The scale down the page that fits the recorder layout (frame, labels, and the calibrated
// layout's information line and shift: 288 mm) into a printable area pageHeight high: 1 where it fits (portrait A4), less on a
// landscape page or one with large margins. Distances across the page are not scaled, so a wider
// page takes more columns.
double RecorderPageScale(const RecordStore& st, int pageHeight);

// Recorder page `page` (1-based) of `total`, its blocks given by pages[page - 1], on a printable
// area pageWidth x pageHeight (the layout fitted into its height by RecorderPageScale).
pic::Picture RecorderPage(const PrintInput& in, const std::vector<PageBlocks>& pages, int page,
                          int total, int pageWidth, const pic::TextMeasure& measure,
                          int pageHeight = 29700);

// Time-expanded page `page` (1-based) of the P pages.
pic::Picture TimeExpandedPage(const PrintInput& in, const ReportTables& report,
                              const std::vector<PageBlocks>& pages, int page,
                              const pic::TextMeasure& measure);

// ---- hard copy ------------------------------------------------------------------------------

struct CaptureRect {
    int x = 0, y = 0, w = 0, h = 0;
};
// A window rectangle limited to the display: left and top raised to 0, right and bottom kept
// within the display. w or h is not positive for a window wholly off the screen.
CaptureRect ClampCapture(int left, int top, int right, int bottom, int displayW, int displayH);

// The engine path's reduction: white and the background colours become white, all else black.
// Pixels and colours are 0x00BBGGRR.
void ReduceToBlackAndWhite(uint32_t* px, size_t n, const std::vector<uint32_t>& background);
// The screen printer's reduction with colour key k: key, white and background colours (those
// equal to a drawing colour replaced by white first) become white, drawing colours black, other
// colours grey (G x 150 + B x 29 + R x 77) >> 8.
void ReduceToGreys(uint32_t* px, size_t n, std::vector<uint32_t> background, uint32_t key);
// The drawing colours of the panes and windows.
const std::vector<uint32_t>& DrawingColours();

// Fits a w x h picture into the page (W x H pixels at Rx x Ry dpi) less half an inch on every
// side; false when nothing can be placed (a zero picture or page side).
struct FitRect {
    int x = 0, y = 0, w = 0, h = 0;
};
bool FitHardCopy(int W, int H, int Rx, int Ry, int w, int h, FitRect& out);

}  // namespace printing

namespace printing {

// The range dialog's fields checked against a record of T blocks, read as signed numbers: valid
// when 0 <= start < T and 1 <= count <= T - start. message is the complaint otherwise.
struct RangeCheck {
    bool ok = false;
    int start = 0;
    int count = 0;
    std::string message;
};
RangeCheck CheckPrintRange(const std::string& start, const std::string& count, int blocks);

}  // namespace printing
