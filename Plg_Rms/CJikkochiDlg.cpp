/*
 * Draws the RMS window from the picture RmsLines builds for the host.
 */
#include "Plg_Rms/CJikkochiDlg.h"

#include "Plg_Rms/RmsLines.h"

pic::Picture CJikkochiDlg::BuildPicture() { return rms::BuildPicture(plugin::Host()); }
