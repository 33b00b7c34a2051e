// The viewer's measurement windows, the RMS list, the difference-voltage setting and the
// fault-time search with its result box and fault-start window, installed on the frame's hooks.
#pragma once

#include <string>

class CMainFrame;
class QDialog;
class QWidget;

namespace measure {

// Installs the result-window factory, the fault-time search, the automatic search after a record
// is shown and the commands of the RMS list and the difference-voltage setting. Once per run.
void InstallMeasureWindows();

// The template id of each of the frame's result-window slots (0 for a slot of another feature).
int TemplateOfSlot(int index);

// The modal dialogs, built and ready (tests drive them through the platform's dialog hook).
// RMS list: "&Print" (id 32876) asks the frame to print the list while the dialog stays open.
int RunRmsListDialog(CMainFrame& frame);
// Difference-voltage setting: true on OK (Setting.Vn_ch then holds the lists' choices).
bool RunDiffVoltSettingDialog(CMainFrame& frame);
// Fault-time result box: runs the search; true when a fault was found (the box was shown).
bool RunFaultTimeBox(CMainFrame& frame);

}  // namespace measure
