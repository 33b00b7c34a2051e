// The three panes of the viewer's splitter: channel numbers, channel names and waveforms. They
// draw the record store and read and write its display state; the vertical scroll position is
// the frame's shared one.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>

#include <functional>

#include "viewer/core/PaneCore.h"
#include "record/RecordStore.h"

class CMainFrame;

// Channel-number pane; it also holds the one print request of the viewer.
class COndraView : public QWidget {
    Q_OBJECT
public:
    explicit COndraView(CMainFrame* frame);
    void OnInitialUpdate();

    // The print request: kind and range in blocks of 0.1 s. Print() hands it to the print engine
    // (set by the printing code) and puts the kind back to 0; the range stays. Print() is false
    // when the job failed (the engine has said so).
    int m_nPrintKind = 0;
    int m_nPrintStart = 0;
    int m_nPrintCount = 0;
    bool Print();
    void Preview();
    using PrintEngine = std::function<bool(COndraView& view, bool preview)>;
    static void SetPrintEngine(PrintEngine engine);

    // Every request Print() ran, for whoever wants to see them: kind, start, count.
    struct PrintRecord {
        int kind, start, count;
        bool preview;
    };
    static std::vector<PrintRecord>& PrintLog();

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    CMainFrame* frame_;
};

// Channel-name pane.
class CYousoView : public QWidget {
    Q_OBJECT
public:
    explicit CYousoView(CMainFrame* frame);
    void OnInitialUpdate();
    int Anchor() const { return anchor_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    CMainFrame* frame_;
    int anchor_ = -1;
};

// Waveform pane: a cached image of the waveforms with the nine XOR cursors on it; a cursor-only
// repaint XORs the lines off at their old and on at their new positions.
class CWaveView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CWaveView(CMainFrame* frame);
    void OnInitialUpdate();
    // The starting time scale for the pane's current width: with "Flag_ViewAll" 1 the whole record
    // (unless the view was restored from the file), and never a record that ends short of the
    // right edge.
    void FitStartingScale();

    // Rescale after a restored view: keeps the scroll position in samples.
    void Rescale();
    // Scrolls horizontally to a document x (the origin follows).
    void SetHScroll(int x);
    int HScroll() const;
    int ClientWidth() const;
    // Next paint only redraws the cursors (unless change times are shown).
    void CursorOnlyRepaint();
    void FullRepaint();
    // Zoom commands 32809, 32858, 32814, 32813, 32816, 32815, 32817.
    void RunCommand(int id);
    // The image of the last paint (what the pane shows).
    const QImage& Shown() const { return shown_; }
    // Draws the pane's current state into shown_ now (as a paint would).
    void RenderNow();
    bool CursorOnlyPending() const { return cursorOnly_; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void LayoutRefresh(bool fromKey);
    void SetRanges(int hPos, int vPos);
    void ShowContextMenu(const QPoint& globalPos);
    void OnHScroll(int value);
    CMainFrame* frame_;
    QImage shown_;  // the waveform image with the XOR cursors on it
    bool layerValid_ = false;
    bool cursorOnly_ = false;
    bool buttonDown_ = false;
    bool firstPress_ = false;
    bool zoomDrag_ = false;
    bool settingRanges_ = false;
    bool fitAll_ = false;      // the starting scale shows the whole record
    bool fitPending_ = false;  // the starting scale follows the pane's size until its first paint
    int picked_ = -1;
    QPoint zoomPress_, zoomCurrent_;  // document pixels
    int lastDrawn_[kCursors] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int layerScrollX_ = -1, layerScrollY_ = -1;
};
