// The impedance window: the picture of OhmLines, rebuilt at every paint, and button 1000
// "&Setting Calculation", which edits the window's compensation values (0 at every opening) in
// a modal dialog and repaints after OK. With "Flag_FL2" 1 the window is 120 pixels taller, the
// button 60 pixels higher and the caption "Impedance,FL"; its check box "Read at the cursor"
// (clear at every opening) reads the distances at the cursor instead of over the fault.
#pragma once

#include "Plg_Ohm/OhmLines.h"
#include "plugin/Skeleton.h"

class CImpDlg : public plugin::ResultObject {
public:
    explicit CImpDlg(QObject* host) : ResultObject(host) {}

    pic::Picture BuildPicture() override;
    QString Title() const override { return QStringLiteral("Impedance"); }
    int WidthDlu() const override { return 325; }
    int HeightDlu() const override { return 174; }

    void OnSettingCalculation();

protected:
    void OnWindowCreated(plugin::ResultWindow& w) override;

private:
    ohm::Compensation comp_;
    ohm::ReadingMode mode_ = ohm::ReadingMode::Fault;
};
