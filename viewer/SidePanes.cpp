/*
 * Paints the two side panes beside the traces. COndraView draws channel numbers, boxing the
 * channels chosen for the selected phase sets' voltages and currents, and CYousoView draws channel
 * and circuit names with selection bands and turns left clicks into channel selection. Both place
 * their rows through SideRows so each text lies level with its trace, repaint when the frame's
 * vertical scroll changes, and hand wheel events to the frame. COndraView also holds the print
 * entry points: each request is appended to a static log and passed to a print engine that
 * SetPrintEngine can replace.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <vector>

#include "platform/qt/Draw.h"
#include "platform/qt/Fonts.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/Panes.h"
#include "viewer/ViewerMessages.h"
#include "viewer/core/FrameCore.h"
#include "record/OscFile.h"
#include "record/ShownNames.h"

using namespace viewer;

namespace {
// A function-local static, so SetPrintEngine and Print share one engine; it is empty until one is
// set.
COndraView::PrintEngine& Engine() {
    static COndraView::PrintEngine e;
    return e;
}
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where both side panes write a channel's row, level with its trace: every analog channel at its
// centre and, while the rows are tall enough, each digital pair's first channel above the pair's
// line and its second on it. Tops of the text, in the pane's scrolled coordinates.
struct SideRow {
    int channel, textTop;
};
std::vector<SideRow> SideRows(const ViewerState& d, double Y, int vs) {
    std::vector<SideRow> rows;
    // The text top is six rows above the centre, so the text is centred on the trace.
    for (int k = 0; k < kAnalogChannels; ++k) rows.push_back({k, AnalogCentre(k, Y) - 6 - vs});
    // Below this vertical zoom the digital rows are too low for names, and only analog rows are
    // listed.
    if (Y >= 0.15) {
        for (int j = 0; j < DigitalPairsShown(d.DcChannelsShown); ++j) {
            const int y = DigitalPairLine(j, Y) - vs;
            // Digital channels follow the analog ones in the channel index: pair j holds
            // kAnalogChannels + 2j and the next index.
            rows.push_back({kAnalogChannels + 2 * j, y - 12});
            rows.push_back({kAnalogChannels + 2 * j + 1, y});
        }
    }
    return rows;
}
}  // namespace

// ---- channel numbers ------------------------------------------------------------------------

COndraView::COndraView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName("COndraView");
    setAutoFillBackground(false);
    connect(frame, &platform::DocFrame::VScrollChanged, this, [this] { update(); });
}

void COndraView::SetPrintEngine(PrintEngine engine) { Engine() = std::move(engine); }
std::vector<COndraView::PrintRecord>& COndraView::PrintLog() {
    static std::vector<PrintRecord> log;
    return log;
}

bool COndraView::Print() {
    PrintLog().push_back({m_nPrintKind, m_nPrintStart, m_nPrintCount, false});
    // With no engine set the print counts as done; otherwise the engine's answer is returned.
    // Either way the print kind goes back to 0.
    const bool ok = !Engine() || Engine()(*this, false);
    m_nPrintKind = 0;
    return ok;
}
void COndraView::Preview() {
    PrintLog().push_back({m_nPrintKind, m_nPrintStart, m_nPrintCount, true});
    if (Engine()) Engine()(*this, true);
    m_nPrintKind = 0;
}

void COndraView::OnInitialUpdate() {
    // Result windows of the previous record are closed before the start-up jobs are queued.
    frame_->CloseResultWindows();
    RecordStore& st = Store();
    CommandLine& cl = TheApp().Options();
    // Posted rather than run here, so each job runs from the frame's queue after this update has
    // finished.
    auto post = [&](uint32_t msg, uintptr_t w) { platform::PostMessage(frame_, msg, w, 0); };
    // Each one-shot flag is cleared before its message is posted, so the job is queued only once.
    if (st.Disp.JikoFirst == 1) {
        st.Disp.JikoFirst = 0;
        post(WM_FIND_FAULT_TIME, 0);
    }
    if (ViewRestoreRequested()) {
        post(WM_RESCALE_WAVE, 0);
        post(WM_SCROLL_TO_ORIGIN, 0);
    }
    if (cl.optP) {
        cl.optP = 0;
        post(WM_PRINT_CURSOR_RANGE, 0);
    }
    if (cl.optH) {
        cl.optH = 0;
        post(WM_PRINT_CURSOR_RANGE, 1);
    }
    if (cl.optR) {
        cl.optR = 0;
        frame_->ratioDigit = cl.ratio;
        frame_->layoutDigit = cl.layout;
        // Layouts 3 and 4 print waves and any other layout prints numbers; wParam 1 asks for exit
        // after printing.
        post(cl.layout == 3 || cl.layout == 4 ? WM_AUTO_PRINT_WAVE : WM_AUTO_PRINT_NUMERIC,
             cl.exitAfter == 1 ? 1 : 0);
    }
    // The print range goes back to the whole record: from block 0, over all its print blocks.
    m_nPrintStart = 0;
    m_nPrintCount = RecordPrintBlocks(st);
    update();
}

void COndraView::wheelEvent(QWheelEvent* e) { frame_->WheelOverPane(e); }

void COndraView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const RecordStore& st = Store();
    const ViewerState& d = st.Disp;
    const double Y = EffectiveY(d);
    const int vs = frame_->VScrollPos();
    p.setFont(platform::MakeFont(QStringLiteral("Courier New"), 12));
    bool marked[kAnalogChannels] = {};
    struct Slot {
        int set, entry;
    };
    // Slots 0 to 3 read the voltage set chosen by SouIndex[0], slots 4 to 7 the current set chosen
    // by SouIndex[1], and the last the other-I0 entry of SouIndex[2]'s set.
    const Slot setSlots[9] = {{0, kSouVa}, {0, kSouVb}, {0, kSouVc}, {0, kSouV0},     {1, kSouIa},
                              {1, kSouIb}, {1, kSouIc}, {1, kSouI0}, {2, kSouI0Other}};
    for (const Slot& s : setSlots) {
        const int set = d.SouIndex[s.set];
        if (set < 0 || set >= kPhaseSets) continue;
        const int c = d.SouDat[set][s.entry];
        if (c < 0 || c >= kAnalogChannels) continue;  // boxes only for analog channels
        const int centre = AnalogCentre(c, Y) - vs;
        p.fillRect(QRect(QPoint(2, centre - 8), QPoint(25, centre + 9)),
                   platform::ColorFromRgbRef(NumberBoxColour(st.Channels[c].color)));
        marked[c] = true;
    }
    // Analog channels numbered 1-16, digital ones 1-32; a boxed number in the box's inverse.
    for (const SideRow& r : SideRows(d, Y, vs)) {
        const int c = r.channel;
        const bool analog = c < kAnalogChannels;
        // A boxed number is drawn in the box colour XORed with white, so it stays readable on the
        // box; all other numbers are black.
        const uint32_t colour =
            analog && marked[c] ? (NumberBoxColour(st.Channels[c].color) ^ 0xFFFFFF) : 0;
        p.setPen(platform::ColorFromRgbRef(colour));
        // For example, channel 0 shows 1, and index kAnalogChannels + 3 shows digital channel 4.
        const int number = analog ? c + 1 : c - kAnalogChannels + 1;
        platform::DrawTextTop(p, 4, r.textTop, QString::asprintf(" %2d ", number));
    }
}

// ---- channel names --------------------------------------------------------------------------

CYousoView::CYousoView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName("CYousoView");
    setAcceptDrops(false);
    connect(frame, &platform::DocFrame::VScrollChanged, this, [this] { update(); });
}

void CYousoView::OnInitialUpdate() {
    // -1: no row is yet the anchor for a shift-click range.
    anchor_ = -1;
    update();
}

void CYousoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const RecordStore& st = Store();
    const ViewerState& d = st.Disp;
    const double Y = EffectiveY(d);
    const int vs = frame_->VScrollPos();
    p.setFont(platform::MakeFont(QStringLiteral("Courier New"), 10));
    const QColor band = platform::ColorFromRgbRef(kSelectBand);
    // Each row: its selection band from just above the text, the name and the element.
    for (const SideRow& row : SideRows(d, Y, vs)) {
        const int ch = row.channel;
        const OscChannelRecord& r = st.Channels[ch];
        // The band spans both columns, 320 pixels wide and 16 high, starting three rows above the
        // text.
        if (d.Select[ch] == 1) p.fillRect(QRect(0, row.textTop - 3, 320, 16), band);
        p.setPen(platform::ColorFromRgbRef(ch < kAnalogChannels ? AnalogColour(r.color)
                                                                : DigitalColour(r.color)));
        platform::DrawTextTop(p, 4, row.textTop, Utf8(names::ChannelName(ch)));
        platform::DrawTextTop(p, 200, row.textTop, Utf8(names::CircuitName(ch)));
    }
}

void CYousoView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    ViewerState& d = Store().Disp;
    // Adds the scroll position, so the click is compared with rows in document coordinates.
    const int y = static_cast<int>(e->position().y()) + frame_->VScrollPos();
    SelectByName(d, anchor_, y, (e->modifiers() & Qt::ShiftModifier) != 0, EffectiveY(d),
                 d.DcChannelsShown);
    // Tells the frame the selection changed, so the panes and views repaint with the new bands.
    frame_->OnStateChanged(CMainFrame::kStateSelection);
}

void CYousoView::wheelEvent(QWheelEvent* e) { frame_->WheelOverPane(e); }
