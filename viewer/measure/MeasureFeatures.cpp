/*
 * Installs the measurement windows' hooks; nothing else happens here.
 */
#include "viewer/measure/MeasureFeatures.h"

#include "viewer/measure/MeasureWindows.h"

void InstallMeasureFeatures() { measure::InstallMeasureWindows(); }
