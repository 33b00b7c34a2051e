// The vector map window of one cursor: a resizable window with a menu that draws the picture of
// VectorMap below it. The continuous view repaints it on a timer and shows an indicator; every
// way the window goes (close request, the viewer's codes 2, 3 and 12) first ends the view, so the
// timer and the indicator never outlive it.
#pragma once

#include <QPointer>
#include <QTimer>

#include <memory>

#include "Plg_Phasor/VectorDialogs.h"
#include "Plg_Phasor/VectorMap.h"
#include "plugin/Skeleton.h"

class QMenuBar;

class CVectorDlg : public plugin::CursorResultObject {
public:
    CVectorDlg(QObject* host, int cursor);
    ~CVectorDlg() override;

    void Open() override;
    void Close() override;
    void OnCancel() override;

    void OnPaint(QPainter& p) override;
    QString Title() const override;
    int WidthDlu() const override { return 466; }
    int HeightDlu() const override { return 200; }
    // The template is laid out in "Fixedsys" 10.
    QFont TemplateFont() const override {
        return platform::TemplateFont(QStringLiteral("Fixedsys"), 10);
    }

    // Menu commands.
    void OnPrint();
    void OnExit();
    void OnSettingVector();
    void OnSettingRefPhase();
    void OnSettingPhaseSequence();
    void OnDisplayContinuously();
    // The indicator's Cancel: the view stops without a message.
    void OnContinuousEnd();

    vectormap::VectorMap& Model() { return model_; }
    CDoContDlg* Indicator() const { return indicator_.data(); }
    const QTimer& Timer() const { return timer_; }
    // The drawing area below the menu bar, in window pixels.
    QRect CanvasRect() const;

protected:
    void OnWindowCreated(plugin::ResultWindow& w) override;

private:
    // Stops the timer, removes the indicator, enables the window; state -1 or -2.
    void StopContinuous(int state);
    void SendToHost(int32_t command, bool post);

    vectormap::VectorMap model_;
    QTimer timer_;
    QPointer<CDoContDlg> indicator_;
    QPointer<QMenuBar> menu_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
