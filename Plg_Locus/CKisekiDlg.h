// The locus window: a menu bar over a canvas that shows the plane picture of the locus core.
// The canvas routes the mouse (pan drag, zoom rectangle) and the context menu; the paint runs the
// input check, recomputes the points when the viewer asked for it and draws the picture.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

#include "Plg_Locus/core/LocusCore.h"
#include "Plg_Locus/core/LocusFigures.h"
#include "Plg_Locus/core/LocusView.h"
#include "plugin/Skeleton.h"

class QAction;
class QMenu;
class QMenuBar;
class VectDlg;
class CKisekiDlg;

// Command ids of the locus window's menus.
enum LocusCommand : int {
    kIdPrint = 32771,
    kIdExit = 32772,
    kIdPlaneRX = 32773,
    kIdPlaneVI = 32774,
    kIdPlaneDGR = 32775,
    kIdShowScale = 32776,
    kIdSettingLocus = 32777,
    kIdSettingPhaseSequence = 32778,
    kIdRelay = 32779,
    kIdExpandArea = 32780,
    kIdExpand = 32781,
    kIdShorten = 32782,
    kIdStartingPoint = 32783,
    kIdDefault = 32784,
    kIdPlaneXR = 32785,
    kIdPlaneII = 32786,
    kIdPlaneVV = 32787,
    kIdPlaneTI = 32788,
};

class LocusCanvas : public QWidget {
public:
    explicit LocusCanvas(CKisekiDlg* owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CKisekiDlg* owner_;
};

class CKisekiDlg : public plugin::ResultObject {
public:
    explicit CKisekiDlg(QObject* host);
    ~CKisekiDlg() override;

    // Codes 1 and 2 also create and destroy the vector dialog's window.
    void Open() override;
    void Close() override;
    // DlgMessage(1): recompute request and repaint.
    bool Invalidate() override;
    // Code 5: the measured phase's channels are assigned (window open); every other code 0.
    int OnCommand(int code) override;

    pic::Picture BuildPicture() override;
    void OnPaint(QPainter&) override {}  // the canvas paints
    QString Title() const override;
    int WidthDlu() const override { return 320; }
    int HeightDlu() const override { return 260; }

    // Runs a menu command.
    void Command(int id);
    // The canvas's paint: check, recompute when asked, figures, picture.
    void PaintCanvas(QPainter& p);
    void MousePress(QPoint pos);
    void MouseMove(QPoint pos);
    void MouseRelease(QPoint pos);
    void ContextMenu(QPoint globalPos);

    // For the vector dialog and the tests.
    LocusSettings& Settings();
    const locus::LocusPoints& Points() const { return *points_; }
    const locus::ViewState& View() const { return view_; }
    int Registration() const { return registration_; }
    LocusCanvas* Canvas() const { return canvas_.data(); }
    QAction* Action(int id) const;
    VectDlg* Vector() const { return vector_.get(); }
    // The recompute request of the viewer's display state.
    void RequestRecompute();
    // Repaints the canvas (erase: the whole area is drawn anew in any case).
    void Repaint();

protected:
    void OnWindowCreated(plugin::ResultWindow& w) override;

private:
    void OnInitDialog();
    void SetLocusCaption();
    void RunSettings();
    void EditRelay();
    void ShowCheckFailure(const std::string& text);
    locus::LocusRange Range();

    std::unique_ptr<locus::LocusPoints> points_;
    std::unique_ptr<VectDlg> vector_;
    locus::ViewState view_;
    locus::RelayFigures figures_;
    LocusSettings fallback_{};
    int registration_ = 0;
    bool dragging_ = false;
    QPoint dragStart_;
    int panAtDragX_ = 0, panAtDragY_ = 0;
    bool messageBusy_ = false;
    bool blank_ = true;  // the last paint drew white only
    QPointer<LocusCanvas> canvas_;
    QPointer<QMenuBar> menuBar_;
    std::map<int, QAction*> actions_;
};

// The definition the exports hand to the skeleton.
const plugin::Definition& LocusDefinition();
