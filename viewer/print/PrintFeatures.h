// The printing side of the viewer: the print engine of the channel-number pane
// (COndraView::SetPrintEngine) and the print commands that need more than a print request.
#pragma once

void InstallPrintFeatures();
