// What the RMS window tests look at, through the shared plug-in probe: the open window and what
// the line builder says it should show.
#pragma once

#include <QDialog>
#include <QImage>

#include "Plg_Rms/RmsLines.h"
#include "plugin/HostView.h"
#include "tests/support/PluginProbe.h"
#include "viewer/PluginHost.h"

inline QDialog* FindRmsWindow() { return probe::FindWindow(QStringLiteral("RMS Value")); }

// What the window should show: the table drawn with the common look on its background.
inline QImage ExpectedRmsImage(const QWidget& w) {
    return probe::Expected(w, rms::BuildPicture(plugin::HostView(PluginHost::HostData())));
}
