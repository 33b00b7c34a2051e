// The RMS and phase window: the table of RmsLines, recomputed at every paint.
#pragma once

#include "plugin/Skeleton.h"

class CJikkochiDlg : public plugin::ResultObject {
public:
    explicit CJikkochiDlg(QObject* host) : ResultObject(host) {}

    void OnPaint(QPainter& p) override;
    QString Title() const override { return QStringLiteral("RMS Value"); }
    int WidthDlu() const override { return 203; }
    int HeightDlu() const override { return 257; }
};
