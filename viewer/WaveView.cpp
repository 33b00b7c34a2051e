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

#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/ViewerMessages.h"
#include "viewer/WaveRender.h"
#include "viewer/core/FrameCore.h"
#include "record/OscFile.h"

using namespace viewer;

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
  if (settingRanges_) return;
  ViewerState& d = Store().Disp;
  d.Time = static_cast<int>(value / EffectiveX(d));
  frame_->UpdateStatusTimes();
  FullRepaint();
}

void CWaveView::SetHScroll(int x) {
  settingRanges_ = true;
  horizontalScrollBar()->setValue(x);
  settingRanges_ = false;
  FullRepaint();
}

void CWaveView::scrollContentsBy(int, int) { FullRepaint(); }

// The wheel scrolls the three panes together through the frame's shared vertical bar, and the
// time axis with Shift (or a sideways wheel).
void CWaveView::wheelEvent(QWheelEvent* e) {
  const bool sideways = (e->modifiers() & Qt::ShiftModifier) || e->angleDelta().x() != 0;
  QCoreApplication::sendEvent(sideways ? static_cast<QObject*>(horizontalScrollBar())
                                       : frame_->SharedVScrollBar(),
                              e);
}

void CWaveView::SetRanges(int hPos, int vPos) {
  const RecordStore& st = Store();
  const ViewerState& d = st.Disp;
  const int cw = viewport()->width(), ch = viewport()->height();
  const int docW = std::max(WaveDocWidth(st.CommonLength, EffectiveX(d)), cw + 1);
  const int docH = std::max(WaveDocHeight(EffectiveY(d)), ch + 1);
  settingRanges_ = true;
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, docW - cw);
  h->setPageStep(std::max(cw / 2, 1));
  h->setSingleStep(std::max(st.SamplesPerCycle, 1));
  h->setValue(hPos);
  settingRanges_ = false;
  frame_->SetVScrollRange(0, docH - ch, std::max(ch, 1));
  frame_->SetVScrollPos(vPos);
}

void CWaveView::OnInitialUpdate() {
  RecordStore& st = Store();
  ViewerState& d = st.Disp;
  const int cw = viewport()->width();
  const int n = st.CommonLength;
  if (!ViewRestoreRequested()) {
    d.X_Width = 1.0;
    d.Y_Width = 0.2;
    if (st.Setting.Flag_ViewAll == 1 && d.FileExist != 0 && n > 0)
      d.X_Width = std::max(static_cast<double>(cw) / n, 0.01);
  }
  if (n > 0 && static_cast<double>(cw) / n > d.X_Width)
    d.X_Width = std::max(static_cast<double>(cw) / n, 0.01);
  if (!ViewRestoreRequested()) d.Time = 0;
  SetRanges(ScrollPositionOf(d.Time, EffectiveX(d)), 0);
  picked_ = -1;
  buttonDown_ = firstPress_ = zoomDrag_ = cursorOnly_ = false;
  frame_->UpdateStatusTimes();
  FullRepaint();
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
  d.Time = static_cast<int>(HScroll() / EffectiveX(d));
  buttonDown_ = false;
  platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
  frame_->RepaintFrame();
}

void CWaveView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  LayoutRefresh(false);
}

void CWaveView::CursorOnlyRepaint() {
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
  if (buttonDown_ && zoomDrag_ && st.Disp.ZOOM != 0) {
    band = QRect(QPoint(std::min(zoomPress_.x(), zoomCurrent_.x()) - vp.scrollX,
                        std::min(zoomPress_.y(), zoomCurrent_.y()) - vp.scrollY),
                 QPoint(std::max(zoomPress_.x(), zoomCurrent_.x()) - vp.scrollX,
                        std::max(zoomPress_.y(), zoomCurrent_.y()) - vp.scrollY));
    zoom = &band;
  }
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
  RenderNow();
  QPainter p(viewport());
  p.drawImage(0, 0, shown_);
}

bool CWaveView::event(QEvent* e) {
  if (platform::WindowMessageEvent* m = platform::AsWindowMessage(e)) {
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
  auto keepV = [&] { return static_cast<int>(vPos * EffectiveY(d) / oldY); };
  switch (id) {
    case cmd::ExpandArea:
      d.ZOOM = 1;
      break;
    case cmd::TotalView:
      if (st.CommonLength > 0) d.X_Width = std::max(static_cast<double>(cw) / st.CommonLength, 0.01);
      d.Time = 0;
      SetRanges(0, vPos);
      platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
      break;
    case cmd::ExpandTime:
      d.X_Width = std::min(EffectiveX(d) * 2, 10.0);
      SetRanges(ScrollPositionOf(d.Time, d.X_Width), vPos);
      break;
    case cmd::ShortenTime:
      d.X_Width = std::max(EffectiveX(d) / 2, 0.01);
      SetRanges(ScrollPositionOf(d.Time, d.X_Width), vPos);
      d.Time = static_cast<int>(HScroll() / d.X_Width);
      platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
      break;
    case cmd::ExpandAmp:
      d.Y_Width = std::min(oldY * 2, 1.0);
      SetRanges(HScroll(), keepV());
      break;
    case cmd::ShortenAmp:
      d.Y_Width = std::max(oldY / 2, 0.01);
      SetRanges(HScroll(), keepV());
      break;
    case cmd::Standard:
      d.Y_Width = 0.2;
      d.X_Width = 1.0;
      SetRanges(ScrollPositionOf(d.Time, d.X_Width), keepV());
      d.Time = static_cast<int>(HScroll() / d.X_Width);
      platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
      break;
    default:
      return;
  }
  frame_->RepaintFrame();
}

void CWaveView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  RecordStore& st = Store();
  ViewerState& d = st.Disp;
  const QPoint pos = e->position().toPoint();
  if (d.ZOOM != 0) {
    firstPress_ = buttonDown_ = zoomDrag_ = true;
    zoomPress_ = zoomCurrent_ = QPoint(pos.x() + HScroll(), pos.y() + frame_->VScrollPos());
    FullRepaint();
    return;
  }
  const double X = EffectiveX(d);
  const int k = PickCursor(pos.x(), HScroll(), X, d.NewLine);
  picked_ = k;
  if (k < 0) return;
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
  const int x = std::clamp(pos.x(), 0, viewport()->width());
  d.NewLine[picked_] = CursorAtDocX(x + HScroll(), EffectiveX(d), st.CommonLength);
  frame_->UpdateStatusTimes();
  platform::PostMessage(frame_, WM_CURSOR_CHANGED, 0, 0);
  CursorOnlyRepaint();
}

void CWaveView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  RecordStore& st = Store();
  ViewerState& d = st.Disp;
  const bool wasZoom = zoomDrag_;
  firstPress_ = buttonDown_ = zoomDrag_ = false;
  if (d.ZOOM != 0 && wasZoom) {
    const int cw = viewport()->width(), ch = viewport()->height();
    const QPoint a = zoomPress_, b = zoomCurrent_;
    ZoomResult z = ZoomToRect(EffectiveX(d), EffectiveY(d), cw, ch, b.x() - a.x(),
                              b.y() - a.y(), std::min(a.x(), b.x()), std::min(a.y(), b.y()));
    d.Y_Width = z.y;
    d.X_Width = z.x;
    SetRanges(z.hScroll, z.vScroll);
    d.ZOOM = 0;
    d.Time = static_cast<int>(HScroll() / d.X_Width);
    platform::PostMessage(frame_, WM_UPDATE_STATUS, 0, 0);
    frame_->RepaintFrame();
  }
  if (picked_ >= 0) {
    if (!frame_->ClampCurrentCursor()) frame_->RepaintFrame();
    frame_->UpdateStatusTimes();
    platform::SendMessage(frame_, WM_CURSOR_CHANGED, 0, 0);
    picked_ = -1;
  }
}

void CWaveView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  RecordStore& st = Store();
  ViewerState& d = st.Disp;
  if (d.ZOOM != 0) return;
  const int a = EffectiveActive(d);
  d.NewLine[a] = CursorAtDocX(e->position().x() + HScroll(), EffectiveX(d), st.CommonLength);
  picked_ = a;
  buttonDown_ = true;
  frame_->UpdateStatusTimes();
  platform::SendMessage(frame_, WM_CURSOR_CHANGED, 0, 0);
  CursorOnlyRepaint();
}

void CWaveView::ShowContextMenu(const QPoint& globalPos) {
  const ViewerState& d = Store().Disp;
  if (d.FileExist != 1) return;
  QMenu menu(this);
  auto add = [&](int id, const char* text, bool enabled) {
    QAction* a = menu.addAction(QString::fromLatin1(text));
    a->setData(id);
    a->setObjectName(QString::number(id));
    a->setEnabled(enabled);
  };
  add(cmd::ExpandArea, "Expand the Area", true);
  menu.addSeparator();
  add(cmd::TotalView, "Total View", true);
  add(cmd::ExpandTime, "Expand Time Axis", d.X_Width < 10.0);
  add(cmd::ShortenTime, "Shorten Time Axis", d.X_Width > 0.01);
  menu.addSeparator();
  add(cmd::ExpandAmp, "Expand Amplitude", d.Y_Width < 1.0);
  add(cmd::ShortenAmp, "Shorten Amplitude", d.Y_Width > 0.01);
  menu.addSeparator();
  add(cmd::Standard, "Standard", true);
  if (QAction* chosen = menu.exec(globalPos)) RunCommand(chosen->data().toInt());
}

void CWaveView::contextMenuEvent(QContextMenuEvent* e) { ShowContextMenu(e->globalPos()); }

void CWaveView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) {
    LayoutRefresh(true);
    return;
  }
  if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
    ShowContextMenu(mapToGlobal(QPoint(5, 5)));
    return;
  }
  e->ignore();
}
