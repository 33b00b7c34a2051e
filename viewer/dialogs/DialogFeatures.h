// The viewer's dialogs: About, Options, Property, the reference phase and phase sequence, the
// line constants, and the relay sheet that the locus plug-in asks for
// (PluginHost::SetRelaySheetRunner).
#pragma once

void InstallDialogFeatures();
