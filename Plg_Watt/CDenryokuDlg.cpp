/*
 * Builds the power picture at each paint, and enlarges the window when it shows the power factor.
 */
#include "Plg_Watt/CDenryokuDlg.h"

#include "Plg_Watt/WattLines.h"

pic::Picture CDenryokuDlg::BuildPicture() { return watt::BuildPicture(plugin::Host()); }

void CDenryokuDlg::OnWindowCreated(plugin::ResultWindow& w) {
    if (watt::ShowsPowerFactor(plugin::Host())) w.setFixedSize(w.width() + 30, w.height() + 40);
}
