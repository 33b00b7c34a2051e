// The RMS and phase window: the picture of RmsLines, rebuilt at every paint.
#pragma once

#include "plugin/Skeleton.h"

class CJikkochiDlg : public plugin::ResultObject {
public:
    explicit CJikkochiDlg(QObject* host) : ResultObject(host) {}

    pic::Picture BuildPicture() override;
    QString Title() const override { return QStringLiteral("RMS Value"); }
    int WidthDlu() const override { return 203; }
    int HeightDlu() const override { return 257; }
};
