// The one place where the viewer's features are installed into the frame: command and message
// handlers, dialogs, result windows, the print engine and the plug-ins' relay sheet. Each folder
// (measure/, print/, dialogs/) has its own entry point that this calls.
#pragma once

// Once per process, during start-up before the frame exists; later calls do nothing.
void InstallFeatures();
