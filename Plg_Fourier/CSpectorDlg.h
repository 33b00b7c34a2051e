// The frequency spectrum window: a resizable window with a menu (print, exit, settings) that
// draws the waterfall of SpectrumModel stretched over its client area. A range error found while
// painting is shown in a box after the paint; until it is closed the window draws nothing.
#pragma once

#include <QPointer>

#include <memory>

#include "Plg_Fourier/SpectrumModel.h"
#include "plugin/Skeleton.h"

class QMenuBar;

class CSpectorDlg : public plugin::ResultObject {
public:
    explicit CSpectorDlg(QObject* host) : ResultObject(host) {}

    // A new window asks for a recompute and starts from the cursors; an open one comes forward.
    void Open() override;
    // The window goes; a pending error goes with it.
    void Close() override;

    pic::Picture BuildPicture() override;
    void OnPaint(QPainter& p) override;
    QString Title() const override { return QStringLiteral("Display Frequency Spectrum"); }
    int WidthDlu() const override { return 350; }
    int HeightDlu() const override { return 299; }

    // Menu commands.
    void OnFilePrint();
    void OnFileExit();
    void OnSettingSpectrum();

    spectrum::SpectrumModel& Model() { return model_; }
    bool ErrorPending() const { return model_.ErrorPending(); }
    // The drawing area below the menu bar, in window pixels.
    QRect CanvasRect() const;

protected:
    void OnOpenAgain() override { BringForward(); }
    void OnWindowCreated(plugin::ResultWindow& w) override;

private:
    void ShowPendingError();

    spectrum::SpectrumModel model_;
    QPointer<QMenuBar> menu_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
