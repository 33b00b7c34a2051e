// The measurement side of the viewer: result windows (CMainFrame::SetResultFactory), the
// fault-time search (SetFaultSearch) and the commands and messages that belong to them.
#pragma once

void InstallMeasureFeatures();
