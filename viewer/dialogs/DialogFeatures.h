// The viewer's dialogs: About, Options, Property, the reference phase and phase sequence, and
// the relay sheet that the locus plug-in asks for (PluginHost::SetRelaySheetRunner).
#pragma once

void InstallDialogFeatures();
