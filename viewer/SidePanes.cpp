#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/FixedStr.h"
#include "platform/qt/Draw.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/Text.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/Panes.h"
#include "viewer/ViewerMessages.h"
#include "viewer/core/FrameCore.h"
#include "record/OscFile.h"

using namespace viewer;

namespace {
COndraView::PrintEngine& Engine() {
    static COndraView::PrintEngine e;
    return e;
}
QString Text(const char* field, size_t n) {
    return platform::FromCp932(platform::FixedStr(field, n));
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

void COndraView::Print() {
    PrintLog().push_back({m_nPrintKind, m_nPrintStart, m_nPrintCount, false});
    if (Engine()) Engine()(*this, false);
    m_nPrintKind = 0;
}
void COndraView::Preview() {
    PrintLog().push_back({m_nPrintKind, m_nPrintStart, m_nPrintCount, true});
    if (Engine()) Engine()(*this, true);
    m_nPrintKind = 0;
}

void COndraView::OnInitialUpdate() {
    frame_->CloseResultWindows();
    RecordStore& st = Store();
    CommandLine& cl = TheApp().Options();
    auto post = [&](uint32_t msg, uintptr_t w) { platform::PostMessage(frame_, msg, w, 0); };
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
        post(cl.layout == 3 || cl.layout == 4 ? WM_AUTO_PRINT_WAVE : WM_AUTO_PRINT_NUMERIC,
             cl.exitAfter == 1 ? 1 : 0);
    }
    m_nPrintStart = 0;
    m_nPrintCount = RecordBlocks(st.CommonLength, st.SamplingFrequency);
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
    for (int k = 0; k < kAnalogChannels; ++k) {
        uint32_t colour = marked[k] ? (NumberBoxColour(st.Channels[k].color) ^ 0xFFFFFF) : 0;
        p.setPen(platform::ColorFromRgbRef(colour));
        platform::DrawTextTop(p, 4, AnalogCentre(k, Y) - 6 - vs, QString::asprintf(" %2d ", k + 1));
    }
    if (Y >= 0.15) {
        p.setPen(Qt::black);
        for (int j = 0; j < DigitalPairsShown(d.DcChannelsShown); ++j) {
            const int y = DigitalPairLine(j, Y) - vs;
            platform::DrawTextTop(p, 4, y - 12, QString::asprintf(" %2d ", 2 * j + 1));
            platform::DrawTextTop(p, 4, y, QString::asprintf(" %2d ", 2 * j + 2));
        }
    }
}

// ---- channel names --------------------------------------------------------------------------

CYousoView::CYousoView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName("CYousoView");
    setAcceptDrops(false);
    connect(frame, &platform::DocFrame::VScrollChanged, this, [this] { update(); });
}

void CYousoView::OnInitialUpdate() {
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
    auto row = [&](int ch, int textTop, int bandTop, uint32_t colour) {
        if (d.Select[ch] == 1) p.fillRect(QRect(0, bandTop, 320, 16), band);
        p.setPen(platform::ColorFromRgbRef(colour));
        const OscChannelRecord& r = st.Channels[ch];
        platform::DrawTextTop(p, 4, textTop, Text(r.Name, sizeof r.Name));
        platform::DrawTextTop(p, 200, textTop, Text(r.Element, sizeof r.Element));
    };
    for (int k = 0; k < kAnalogChannels; ++k) {
        const int c = AnalogCentre(k, Y) - vs;
        row(k, c - 6, c - 9, AnalogColour(st.Channels[k].color));
    }
    if (Y >= 0.15) {
        for (int j = 0; j < DigitalPairsShown(d.DcChannelsShown); ++j) {
            const int y = DigitalPairLine(j, Y) - vs;
            row(16 + 2 * j, y - 12, y - 15, DigitalColour(st.Channels[16 + 2 * j].color));
            row(17 + 2 * j, y, y - 3, DigitalColour(st.Channels[17 + 2 * j].color));
        }
    }
}

void CYousoView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    ViewerState& d = Store().Disp;
    const int y = static_cast<int>(e->position().y()) + frame_->VScrollPos();
    SelectByName(d, anchor_, y, (e->modifiers() & Qt::ShiftModifier) != 0, EffectiveY(d),
                 d.DcChannelsShown);
    frame_->OnStateChanged(CMainFrame::kStateSelection);
}

void CYousoView::wheelEvent(QWheelEvent* e) { frame_->WheelOverPane(e); }
