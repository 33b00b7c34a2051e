// "Setting Locus": the calculation range, measured phase, step, scales and time-mark options.
// Holds a copy of the settable fields, filled from the settings block; the caller copies them
// back after OK. Its controls carry their control ids as object names.
#pragma once

#include <QDialog>

#include "record/ViewerState.h"

class CKisekiPropertyDlg : public QDialog {
public:
    // cursor0 and cursor2: the positions "Between cursors 0-2" takes.
    CKisekiPropertyDlg(const LocusSettings& k, int language, int labelScheme, double fs, int32_t n,
                       int32_t commonLength, int32_t cursor0, int32_t cursor2,
                       QWidget* parent = nullptr);

    // The fields after OK.
    const LocusSettings& Values() const { return values_; }

    void accept() override;

private:
    void SetEdit(int id, double v, const char* fmt);

    LocusSettings values_;
    int language_;
    double fs_;
    int32_t n_, length_, cursor0_, cursor2_;
};
