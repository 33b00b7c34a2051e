// The symmetrical-component window: the picture of SeqCompLines, rebuilt at every paint.
#pragma once

#include "plugin/Skeleton.h"

class CTaishoDlg : public plugin::ResultObject {
public:
    explicit CTaishoDlg(QObject* host) : ResultObject(host) {}

    pic::Picture BuildPicture() override;
    QString Title() const override { return QStringLiteral("Symmetrical component"); }
    int WidthDlu() const override { return 226; }
    int HeightDlu() const override { return 159; }

protected:
    // Opening an open window brings it to the front.
    void OnOpenAgain() override { BringForward(); }
};
