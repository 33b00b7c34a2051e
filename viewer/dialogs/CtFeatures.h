// The CT correction's part of the viewer: the "Adjust CT" command opens the correction dialog on
// the open record; after OK the frame repaints.
#pragma once

// Registers the command's handler with the frame (through the feature installer, once).
void InstallCtCorrection();
