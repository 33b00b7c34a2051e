/*
 * CWaveView is the waveform pane: a scroll area whose own horizontal bar and the frame's shared
 * vertical bar choose which part of the document is drawn. Scale changes from commands, the
 * context menu, a zoom-rectangle drag and the starting fit all write the scales into the store's
 * display state. They then rebuild the scroll ranges through SetRanges and tell the frame what
 * changed. A full paint renders the waveform layer into the cached image shown_ and XORs the
 * cursors over it. When only cursors moved and the cache still matches the size and scroll, the
 * paint just XORs the cursors off and on. Mouse presses either start a zoom band, when ZOOM is
 * set, or pick and drag a cursor, and the frame is notified through posted or sent messages.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/qt/Dialog.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/ViewerMessages.h"
#include "viewer/WaveRender.h"
#include "viewer/core/FrameCore.h"
#include "record/OscFile.h"

using namespace viewer;

// Vertical scrolling belongs to the frame's shared bar, so this pane keeps only a horizontal one,
// and a change of the shared bar redraws the whole layer. The opaque-paint attribute holds because
// paintEvent covers the viewport with the full image.
CWaveView::CWaveView(CMainFrame* frame) : QAbstractScrollArea(frame), frame_(frame) {
    setObjectName("CWaveView");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CWaveView::OnHScroll);
    connect(frame, &platform::DocFrame::VScrollChanged, this, [this] { FullRepaint(); });
}

int CWaveView::ClientWidth() const { return viewport()->width(); }
int CWaveView::HScroll() const { return horizontalScrollBar()->value(); }

void CWaveView::OnHScroll(int value) {
    // SetHScroll and SetRanges raise settingRanges_, so only a scroll by the user rewrites Time;
    // for example, value 500 at an effective scale of 2.5 gives Time 200.
    if (settingRanges_) return;
    ViewerState& d = Store().Disp;
    d.Time = static_cast<int>(value / EffectiveX(d));
    frame_->OnStateChanged(CMainFrame::kStateScale);
}

void CWaveView::SetHScroll(int x) {
    settingRanges_ = true;
    horizontalScrollBar()->setValue(x);
    settingRanges_ = false;
    FullRepaint();
}

// Any scroll needs the whole layer redrawn, because the cached image only matches the old scroll
// position.
void CWaveView::scrollContentsBy(int, int) { FullRepaint(); }

// The wheel scrolls the three panes together by channel rows, and the time axis with Shift (or
// a sideways wheel), as over the other two panes.
void CWaveView::wheelEvent(QWheelEvent* e) { frame_->WheelOverPane(e); }

void CWaveView::SetRanges(int hPos, int vPos) {
    const RecordStore& st = Store();
    const ViewerState& d = st.Disp;
    // Each document size is kept at least one pixel larger than the viewport, so the bar's maximum
    // (docW - cw) is always at least 1.
    const int cw = viewport()->width(), ch = viewport()->height();
    const int docW = std::max(WaveDocWidth(st.CommonLength, EffectiveX(d)), cw + 1);
    const int docH = std::max(WaveDocHeight(EffectiveY(d)), ch + 1);
    // setValue may clamp hPos to the new range. The guard stops that move from feeding back into
    // Time through OnHScroll.
    settingRanges_ = true;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, docW - cw);
    h->setPageStep(std::max(cw / 2, 1));
    // One arrow step is SamplesPerCycle scroll units (at least 1), and a page is half the client
    // width.
    h->setSingleStep(std::max(st.SamplesPerCycle, 1));
    h->setValue(hPos);
    settingRanges_ = false;
    frame_->SetVScrollRange(0, docH - ch, std::max(ch, 1));
    // A scroll-bar arrow and a wheel notch move the panes by one channel row.
    frame_->SharedVScrollBar()->setSingleStep(std::max(AnalogCentre(0, EffectiveY(d)), 1));
    frame_->SetVScrollPos(vPos);
}

void CWaveView::OnInitialUpdate() {
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    const int n = st.CommonLength;
    // Unless a saved view is being restored, the scales go back to standard and the time to 0. The
    // fit-all happens only with Flag_ViewAll 1, an existing file and at least one sample.
    if (!ViewRestoreRequested()) {
        d.X_Width = kStandardX;
        d.Y_Width = kStandardY;
    }
    fitAll_ = !ViewRestoreRequested() && st.Setting.Flag_ViewAll == 1 && d.FileExist != 0 && n > 0;
    if (!ViewRestoreRequested()) d.Time = 0;
    picked_ = -1;
    buttonDown_ = firstPress_ = zoomDrag_ = cursorOnly_ = false;
    // Before the frame is first shown the pane does not have its size yet: the fit is done again
    // whenever the size changes until the pane has been painted.
    fitPending_ = true;
    SetRanges(ScrollPositionOf(d.Time, EffectiveX(d)), 0);
    FitStartingScale();
}

void CWaveView::FitStartingScale() {
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    const int cw = viewport()->width();
    const int n = st.CommonLength;
    // With a client width of 800 and 400 samples, 800/400 = 2 exceeds an X_Width of 1, so the
    // scale is refitted even without fitAll_.
    if (fitAll_) d.X_Width = FitTimeScale(cw, n);
    // The record never ends short of the right edge.
    if (n > 0 && static_cast<double>(cw) / n > d.X_Width) d.X_Width = FitTimeScale(cw, n);
    SetRanges(ScrollPositionOf(d.Time, EffectiveX(d)), frame_->VScrollPos());
    frame_->OnStateChanged(CMainFrame::kStateScale);
}

void CWaveView::Rescale() {
    const ViewerState& d = Store().Disp;
    // The stored scales may be anything; the panes work with the clamped ones.
    const double X = EffectiveX(d);
    SetRanges(ScrollPositionOf(d.Time, X), frame_->VScrollPos());
    FullRepaint();
}

void CWaveView::LayoutRefresh(bool fromKey) {
    ViewerState& d = Store().Disp;
    if (fromKey) cursorOnly_ = false;
    SetRanges(HScroll(), frame_->VScrollPos());
    // Time is read back from the bar, because SetRanges may have clamped the scroll value to a
    // shorter range.
    d.Time = static_cast<int>(HScroll() / EffectiveX(d));
    buttonDown_ = false;
    platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);  // the status times follow the notice
    frame_->OnStateChanged(CMainFrame::kStateSelection);
}

void CWaveView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Until the first paint, every size change redoes the starting fit with the new width.
    if (fitPending_) FitStartingScale();
    LayoutRefresh(false);
}

void CWaveView::CursorOnlyRepaint() {
    // The XOR path needs a valid cached layer that already holds the old cursor lines; without
    // one, or with RelayDisp 1, the whole pane is redrawn.
    if (Store().Disp.RelayDisp == 1) {
        FullRepaint();
        return;
    }
    if (!layerValid_) {
        FullRepaint();
        return;
    }
    cursorOnly_ = true;
    viewport()->update();
}

void CWaveView::FullRepaint() {
    layerValid_ = false;
    cursorOnly_ = false;
    viewport()->update();
}

void CWaveView::RenderNow() {
    const RecordStore& st = Store();
    const QSize size = viewport()->size();
    const WaveViewport vp{HScroll(), frame_->VScrollPos()};
    // The size and scroll are checked again at paint time, since either may have changed after the
    // cursor-only request; XORing into a shifted image would leave lines behind.
    const bool cursorsOnly = cursorOnly_ && st.Disp.RelayDisp != 1 && layerValid_ &&
                             shown_.size() == size && layerScrollX_ == vp.scrollX &&
                             layerScrollY_ == vp.scrollY;
    if (cursorsOnly) {
        // Off at the old positions, on at the new: the waveforms under the lines come back.
        DrawCursorsXor(shown_, st, vp, lastDrawn_, true);
        cursorOnly_ = false;
        return;
    }
    if (shown_.size() != size) shown_ = QImage(size, QImage::Format_RGB32);
    QRect band;
    const QRect* zoom = nullptr;
    // The band is stored in document coordinates; it is normalised to min/max corners and shifted
    // by the scroll into image coordinates.
    if (buttonDown_ && zoomDrag_ && st.Disp.ZOOM != 0) {
        band = QRect(QPoint(std::min(zoomPress_.x(), zoomCurrent_.x()) - vp.scrollX,
                            std::min(zoomPress_.y(), zoomCurrent_.y()) - vp.scrollY),
                     QPoint(std::max(zoomPress_.x(), zoomCurrent_.x()) - vp.scrollX,
                            std::max(zoomPress_.y(), zoomCurrent_.y()) - vp.scrollY));
        zoom = &band;
    }
    // The layer is drawn first and the cursors XORed fresh; lastDrawn_ records their positions for
    // the next cursor-only erase.
    if (!shown_.isNull()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        RenderWaveLayer(shown_, st, vp, zoom);
        QGuiApplication::restoreOverrideCursor();
        DrawCursorsXor(shown_, st, vp, lastDrawn_);
    }
    layerValid_ = true;
    layerScrollX_ = vp.scrollX;
    layerScrollY_ = vp.scrollY;
    cursorOnly_ = false;
}

void CWaveView::paintEvent(QPaintEvent*) {
    fitPending_ = false;  // shown at its size: from here on the user's scales hold
    RenderNow();
    QPainter p(viewport());
    p.drawImage(0, 0, shown_);
}

bool CWaveView::event(QEvent* e) {
    if (platform::WindowMessageEvent* m = platform::AsWindowMessage(e)) {
        // The command id travels in the low word of wParam, and the message is consumed here.
        if (m->msg == platform::WM_COMMAND) {
            RunCommand(static_cast<int>(platform::LoWord(m->wParam)));
            m->handled = true;
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CWaveView::RunCommand(int id) {
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    buttonDown_ = false;
    const int cw = viewport()->width();
    const double oldY = EffectiveY(d);
    const int vPos = frame_->VScrollPos();
    // oldY is taken before the scales change. keepV then scales the vertical position by new/old
    // amplitude scale, so the same rows stay on top: vPos 300 going from 1.0 to 2.0 gives 600.
    auto keepV = [&] { return static_cast<int>(vPos * EffectiveY(d) / oldY); };
    const Scales z = ZoomedScales(id, d, cw, st.CommonLength);
    switch (id) {
        case cmd::ExpandArea:
            // ExpandArea only arms the zoom mode, so that the next press starts a band; the scales
            // stay as they are.
            d.ZOOM = 1;
            frame_->OnStateChanged(CMainFrame::kStateSelection);
            return;
        case cmd::TotalView:
            d.X_Width = z.x;
            d.Time = 0;
            SetRanges(0, vPos);
            platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
            break;
        case cmd::ExpandTime:
            d.X_Width = z.x;
            SetRanges(ScrollPositionOf(d.Time, d.X_Width), vPos);
            break;
        case cmd::ShortenTime:
            d.X_Width = z.x;
            SetRanges(ScrollPositionOf(d.Time, d.X_Width), vPos);
            // The scroll may have been clamped to the narrower document, so Time is read back from
            // it.
            d.Time = SampleAtPixel(HScroll(), d.X_Width);
            platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
            break;
        case cmd::ExpandAmp:
        case cmd::ShortenAmp:
            d.Y_Width = z.y;
            SetRanges(HScroll(), keepV());
            break;
        case cmd::Standard:
            d.Y_Width = z.y;
            d.X_Width = z.x;
            SetRanges(ScrollPositionOf(d.Time, d.X_Width), keepV());
            d.Time = SampleAtPixel(HScroll(), d.X_Width);
            platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
            break;
        // Unknown ids return before fitPending_ is cleared and before the frame is notified.
        default: return;
    }
    fitPending_ = false;
    frame_->OnStateChanged(CMainFrame::kStateScale);
}

void CWaveView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    const QPoint pos = e->position().toPoint();
    // In zoom mode the press point, taken in document coordinates, starts both corners of the
    // band.
    if (d.ZOOM != 0) {
        firstPress_ = buttonDown_ = zoomDrag_ = true;
        zoomPress_ = zoomCurrent_ = QPoint(pos.x() + HScroll(), pos.y() + frame_->VScrollPos());
        FullRepaint();
        return;
    }
    const double X = EffectiveX(d);
    const int k = PickCursor(pos.x(), HScroll(), X, d.NewLine);
    picked_ = k;
    // A press that misses every cursor leaves picked_ at -1, so the drags that follow move
    // nothing.
    if (k < 0) return;
    // The pane is painted at once, so the cursor-only repaint below XORs over a fresh layer whose
    // lastDrawn_ matches the store.
    FullRepaint();
    repaint();
    d.Active = k;
    d.NewLine[k] = CursorAtDocX(pos.x() + HScroll(), X, st.CommonLength);
    cursorOnly_ = buttonDown_ = firstPress_ = true;
    frame_->UpdateStatusTimes();
    CursorOnlyRepaint();
}

void CWaveView::mouseMoveEvent(QMouseEvent* e) {
    if (!buttonDown_) return;
    // A release that was missed is noticed here: buttonDown_ is cleared, but this move is still
    // applied.
    if (!(e->buttons() & Qt::LeftButton)) buttonDown_ = false;
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    const QPoint pos = e->position().toPoint();
    if (d.ZOOM != 0 && zoomDrag_) {
        zoomCurrent_ = QPoint(pos.x() + HScroll(), pos.y() + frame_->VScrollPos());
        FullRepaint();
        return;
    }
    if (picked_ < 0) return;
    // Clamping to the client width keeps a dragged cursor at the pane edge when the mouse leaves
    // it.
    const int x = std::clamp(pos.x(), 0, viewport()->width());
    d.NewLine[picked_] = CursorAtDocX(x + HScroll(), EffectiveX(d), st.CommonLength);
    // The frame's answer to the notice refreshes the status bar and everything that shows cursors.
    platform::PostMessage(frame_, WM_CURSOR_CHANGED, 0, 0);
    CursorOnlyRepaint();
}

void CWaveView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    // The flag is saved before the state is cleared, because the zoom branch still needs to know a
    // band was being dragged.
    const bool wasZoom = zoomDrag_;
    firstPress_ = buttonDown_ = zoomDrag_ = false;
    if (d.ZOOM != 0 && wasZoom) {
        const int cw = viewport()->width(), ch = viewport()->height();
        const QPoint a = zoomPress_, b = zoomCurrent_;
        // The band's signed width and height and its top-left corner, all in document coordinates,
        // give the new scales and scroll positions.
        ZoomResult z = ZoomToRect(EffectiveX(d), EffectiveY(d), cw, ch, b.x() - a.x(),
                                  b.y() - a.y(), std::min(a.x(), b.x()), std::min(a.y(), b.y()));
        d.Y_Width = z.y;
        d.X_Width = z.x;
        SetRanges(z.hScroll, z.vScroll);
        // Zoom mode lasts for one drag only.
        d.ZOOM = 0;
        d.Time = SampleAtPixel(HScroll(), d.X_Width);
        platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
        fitPending_ = false;
        frame_->OnStateChanged(CMainFrame::kStateScale);
    }
    if (picked_ >= 0) {
        // A cursor that had to be put back is redrawn with the whole pane.
        if (!frame_->ClampCurrentCursor()) FullRepaint();
        platform::SendMessage(frame_, WM_CURSOR_CHANGED, 0, 0);
        picked_ = -1;
    }
}

void CWaveView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    if (d.ZOOM != 0) return;
    // A double click moves the active cursor to the clicked time. picked_ and buttonDown_ are set,
    // so a drag that follows keeps moving it.
    const int a = EffectiveActive(d);
    d.NewLine[a] = CursorAtDocX(e->position().x() + HScroll(), EffectiveX(d), st.CommonLength);
    picked_ = a;
    buttonDown_ = true;
    CursorOnlyRepaint();
    platform::SendMessage(frame_, WM_CURSOR_CHANGED, 0, 0);
}

// The items take their state from the frame's enable rule and run through the frame's command
// route, as the same commands of the View menu do.
void CWaveView::ShowContextMenu(const QPoint& globalPos) {
    const ViewerState& d = Store().Disp;
    // The menu appears only when FileExist is exactly 1. Each action carries its command id in its
    // data and in its object name.
    if (d.FileExist != 1) return;
    QMenu menu(this);
    menu.setObjectName("105");
    auto add = [&](int id, const char* text) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(id);
        a->setObjectName(QString::number(id));
        a->setEnabled(frame_->IsEnabled(id));
    };
    add(cmd::ExpandArea, "Expand the Area");
    menu.addSeparator();
    add(cmd::TotalView, "Total View");
    add(cmd::ExpandTime, "Expand Time Axis");
    add(cmd::ShortenTime, "Shorten Time Axis");
    menu.addSeparator();
    add(cmd::ExpandAmp, "Expand Amplitude");
    add(cmd::ShortenAmp, "Shorten Amplitude");
    menu.addSeparator();
    add(cmd::Standard, "Standard");
    if (QAction* chosen = platform::ExecMenu(menu, globalPos)) frame_->RunCommand(chosen->data().toInt());
}

void CWaveView::contextMenuEvent(QContextMenuEvent* e) { ShowContextMenu(e->globalPos()); }

void CWaveView::keyPressEvent(QKeyEvent* e) {
    // F5 refreshes the layout and drops any pending cursor-only repaint, and Shift+F10 opens the
    // context menu near the top-left corner.
    if (e->key() == Qt::Key_F5) {
        LayoutRefresh(true);
        return;
    }
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
        ShowContextMenu(mapToGlobal(QPoint(5, 5)));
        return;
    }
    // Other keys are ignored, so they pass on to the parent widgets.
    e->ignore();
}
