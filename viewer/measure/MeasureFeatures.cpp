#include "viewer/measure/MeasureFeatures.h"

// No measurement window is built yet: the frame opens none and the fault-time search finds
// nothing.
void InstallMeasureFeatures() {}
