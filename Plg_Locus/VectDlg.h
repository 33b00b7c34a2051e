// "Setting vector for locus diagram": steps through the points of the calculation range with a
// spin control and shows the chosen point's time, direction, magnitude and the voltage and
// current magnitudes. Closing it only hides it; the locus window destroys it with itself.
#pragma once

#include <QDialog>
#include <QPointer>

#include "Plg_Locus/core/LocusView.h"

class CKisekiDlg;

class VectDlg {
public:
    explicit VectDlg(CKisekiDlg* locus) : locus_(locus) {}
    ~VectDlg();

    // Creates and shows the window when there is none.
    void Create();
    void Destroy();
    bool Initialized() const { return initialized_; }
    QDialog* Window() const;

    // After its opening, every recomputation and the settings dialog's OK.
    void RefreshVectorDialog();
    // The spin moved.
    void OnSpin(int pos);

private:
    void Show(const locus::VectorFields& f);

    CKisekiDlg* locus_;
    QPointer<QDialog> window_;
    bool initialized_ = false;
    bool refreshing_ = false;
};
