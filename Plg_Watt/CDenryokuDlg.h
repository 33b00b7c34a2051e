// The power window: the picture of WattLines, rebuilt at every paint. With "Flag_PF" 1 the
// window is 30 pixels wider and 40 pixels taller than its template, for the power-factor rows.
#pragma once

#include "plugin/Skeleton.h"

class CDenryokuDlg : public plugin::ResultObject {
public:
    explicit CDenryokuDlg(QObject* host) : ResultObject(host) {}

    pic::Picture BuildPicture() override;
    QString Title() const override { return QStringLiteral("Power"); }
    int WidthDlu() const override { return 151; }
    int HeightDlu() const override { return 69; }

protected:
    // Opening an open window brings it to the front.
    void OnOpenAgain() override { BringForward(); }
    void OnWindowCreated(plugin::ResultWindow& w) override;
};
