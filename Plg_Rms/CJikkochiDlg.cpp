#include "Plg_Rms/CJikkochiDlg.h"

#include <QPainter>

#include "Plg_Rms/RmsLines.h"

void CJikkochiDlg::OnPaint(QPainter& p) {
    const plugin::HostView host = plugin::Host();
    plugin::DrawLines(p, host.Language(), rms::BuildLines(host));
}
